#include "CanvasWidget.h"

#include "platform/qt/Twips.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QRadialGradient>
#include <QScreen>

namespace bt
{

CanvasWidget::CanvasWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CanvasWidget::~CanvasWidget()
{
    endPainter();
}

double CanvasWidget::width() const
{
    return toTwips(frameGeometry().width(), this);
}
double CanvasWidget::height() const
{
    return toTwips(frameGeometry().height(), this);
}

double CanvasWidget::screenWidth() const
{
    const QScreen *s = screen();
    return toTwips(s ? s->geometry().width() : 1024, this);
}

double CanvasWidget::screenHeight() const
{
    const QScreen *s = screen();
    return toTwips(s ? s->geometry().height() : 768, this);
}

void CanvasWidget::setBackgroundColor(Rgb colour)
{
    m_background = QColor(colour.r, colour.g, colour.b);
    update();
}

void CanvasWidget::setBackgroundPicture(bool shown)
{
    m_pictureShown = shown;
    update();
}

void CanvasWidget::ensureLayer()
{
    const QSize want = size().expandedTo(QSize(1, 1));
    if (!m_layer.isNull() && m_layer.width() >= want.width() && m_layer.height() >= want.height())
        return;
    endPainter();
    QImage grown(want.expandedTo(m_layer.size()), QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!m_layer.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_layer);
    }
    m_layer = std::move(grown);
}

QPainter &CanvasWidget::painter()
{
    ensureLayer();
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_layer);
        m_painter->setFont(font());
        m_painter->setPen(palette().color(QPalette::WindowText));
        m_painter->setRenderHint(QPainter::TextAntialiasing);
    }
    return *m_painter;
}

void CanvasWidget::endPainter()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

void CanvasWidget::drawText(double x, double y, const QString &text)
{
    QPainter &p = painter();
    const QFontMetricsF fm(font(), &m_layer);
    const double px = x / twipsPerPixel(this);
    const double py = y / twipsPerPixel(this);
    p.drawText(QPointF(px, py + fm.ascent()), text);
    update(QRectF(px, py, fm.horizontalAdvance(text) + 2, fm.height() + 2).toAlignedRect());
}

double CanvasWidget::textWidth(const QString &text) const
{
    const QFontMetricsF fm(font(), this);
    return toTwips(fm.horizontalAdvance(text), this);
}

bool CanvasWidget::drawPicture(const QString &file, const Rect &target)
{
    QImageReader reader(file);
    const QImage img = reader.read();
    if (img.isNull())
        return false;
    QPainter &p = painter();
    p.drawImage(QRectF(target.left / twipsPerPixel(this), target.top / twipsPerPixel(this),
                       target.width / twipsPerPixel(this), target.height / twipsPerPixel(this)),
                img);
    update();
    return true;
}

void CanvasWidget::cls()
{
    endPainter();
    if (!m_layer.isNull())
        m_layer.fill(Qt::transparent);
    update();
}

QImage CanvasWidget::layer()
{
    endPainter();
    return m_layer;
}

QImage CanvasWidget::builtInPicture(const QSize &size)
{
    // A quiet bench scene of our own: a green-grey gradient with a faint grid of ports.
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, img.width(), img.height());
    g.setColorAt(0, QColor(206, 222, 206));
    g.setColorAt(1, QColor(168, 196, 176));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(150, 178, 158));
    const int step = 36;
    for (int y = step; y < img.height(); y += step) {
        for (int x = step; x < img.width(); x += step) {
            p.drawRect(x - 8, y - 5, 16, 10);
        }
    }
    QRadialGradient glow(img.width() * 0.7, img.height() * 0.3, img.width() * 0.5);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);
    return img;
}

void CanvasWidget::paintEvent(QPaintEvent *event)
{
    endPainter();
    QPainter p(this);
    const QRect r = event->rect();
    p.fillRect(r, m_background);
    if (m_pictureShown) {
        if (m_picture.size() != size())
            m_picture = builtInPicture(size());
        p.drawImage(r, m_picture, r);
    }
    if (!m_layer.isNull())
        p.drawImage(r, m_layer, r);
}

void CanvasWidget::resizeEvent(QResizeEvent *event)
{
    ensureLayer();
    QWidget::resizeEvent(event);
}

} // namespace bt
