/*
 * Converts between twips and pixels using a widget's horizontal logical DPI, and falls back to 96
 * DPI when there is no widget or it reports none.
 */
#pragma once
// Twips and pixels: 1 pixel = 1440 / logical DPI twips (15 at 96 DPI).

#include "platform/Geometry.h"

#include <QRect>
#include <QWidget>

#include <cmath>

namespace bt
{

inline double twipsPerPixel(const QWidget *w)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

inline int toPixels(double twips, const QWidget *w)
{
    // Rounds half away from zero: 22.5 twips at 96 DPI is 1.5 pixels, giving 2.
    return int(std::lround(twips / twipsPerPixel(w)));
}

inline double toTwips(double pixels, const QWidget *w)
{
    return pixels * twipsPerPixel(w);
}

inline QRect toPixelRect(const Rect &r, const QWidget *w)
{
    return QRect(toPixels(r.left, w), toPixels(r.top, w), toPixels(r.width, w),
                 toPixels(r.height, w));
}

} // namespace bt
