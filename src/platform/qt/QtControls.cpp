#include "QtControls.h"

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

} // namespace bt
