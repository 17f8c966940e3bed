#pragma once
// The main window's frame and its drawing surface, as the logic sees them.
//
// Window: caption, outer size, the screen's size, background colour and the built-in
// background picture.
// Surface: persistent drawing on the window (text with the window font at twip positions,
// pictures stretched to a rectangle), wiped by cls(); the background picture stays under it.

#include "Geometry.h"

#include <QString>

namespace bt
{

class Window
{
public:
    virtual ~Window() = default;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    // Outer width and height, border and title bar included (twips).
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual double screenWidth() const = 0;
    virtual double screenHeight() const = 0;
    virtual void setBackgroundColor(Rgb colour) = 0;
    // The window's picture (Form1.Picture), under everything drawn: the built-in one shown,
    // or removed (which also removes a picture loaded from a file).
    virtual void setBackgroundPicture(bool shown) = 0;
    virtual bool hasBackgroundPicture() const = 0;
    // Makes a picture file the window's picture, at its own size from the top-left corner;
    // it stays through wipes of the drawing. False (and the window as it was) when the file
    // is missing or not a picture.
    virtual bool loadPicture(const QString &file) = 0;
    virtual void show() = 0;
};

class Surface
{
public:
    virtual ~Surface() = default;
    virtual void drawText(double x, double y, const QString &text) = 0;
    // Drawn width of the text with the window font, twips.
    virtual double textWidth(const QString &text) const = 0;
    // drawText then textWidth of the same text, in one call: the page printer draws every
    // received character this way.
    virtual double drawChar(double x, double y, const QString &text)
    {
        drawText(x, y, text);
        return textWidth(text);
    }
    // Draws a picture file stretched to the rectangle; false (and nothing drawn) when the
    // file is missing or not a picture.
    virtual bool drawPicture(const QString &file, const Rect &target) = 0;
    // Form1.Cls: wipes everything drawn.
    virtual void cls() = 0;
    // AutoRedraw: whether drawing persists across repaints.
    virtual void setAutoRedraw(bool on) = 0;
};

} // namespace bt
