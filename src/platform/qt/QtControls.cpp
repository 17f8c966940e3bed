#include "QtControls.h"

#include <QFontMetricsF>
#include <QTimer>

namespace bt
{

void QtLabel::setFontSize(double points)
{
    QFont f = m_w->font();
    if (points > 0)
        f.setPointSizeF(points);
    m_w->setFont(f);
}

void QtTextBox::setBackgroundColor(Rgb colour)
{
    QPalette p = m_w->palette();
    p.setColor(QPalette::Base, QColor(colour.r, colour.g, colour.b));
    m_w->setPalette(p);
}

void QtOptionButton::setCaption(const QString &caption)
{
    m_w->setText(caption);
    fitCaption();
}

void QtOptionButton::setGeometry(const Rect &r)
{
    const QSize before = m_w->size();
    QtControl::setGeometry(r);
    // The layout moves the buttons on every resize; only a new size needs a new fit.
    if (m_w->size() != before)
        fitCaption();
}

void QtOptionButton::setDesignFont(const QFont &font)
{
    m_design = font;
    fitCaption();
}

void QtOptionButton::fitCaption()
{
    QFont f = m_design.family().isEmpty() ? m_w->font() : m_design;
    const QString text = m_w->text();
    // Inside the border, with two pixels of air at each side and one above and below.
    const QSizeF room(m_w->width() - 2 * kBorder - 4, m_w->height() - 2 * kBorder - 2);
    if (!text.isEmpty() && room.width() > 0 && room.height() > 0) {
        for (double points = f.pointSizeF(); points > 4; points -= 0.5) {
            f.setPointSizeF(points);
            const QRectF ink = QFontMetricsF(f, m_w).tightBoundingRect(text);
            if (ink.width() <= room.width() && ink.height() <= room.height())
                break;
        }
    }
    m_w->setFont(f);
}

void QtTextBox::selectAll()
{
    m_w->selectAll();
    QTimer::singleShot(0, m_w, [w = m_w] { w->selectAll(); });
}

} // namespace bt
