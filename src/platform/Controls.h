#pragma once
// The window's simple controls as the logic sees them: a control with a position and a
// visibility, a label, a text box and a latching option button. Implemented by the Qt
// widgets in platform/qt and by recording fakes in tests/fakes. A control reports the
// twip values it was given (not the pixels it was rounded to), so the layout reads back
// what it set.

#include "Geometry.h"

#include <QString>

namespace bt
{

class Control
{
public:
    virtual ~Control() = default;
    virtual Rect geometry() const = 0;
    virtual void setGeometry(const Rect &r) = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setFocus() = 0;
    virtual bool hasFocus() const = 0;

    void setLeft(double left)
    {
        Rect r = geometry();
        r.left = left;
        setGeometry(r);
    }
};

class Label : public Control
{
public:
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    // caption + text; an implementation that keeps the caption itself appends in place, so
    // a caption that grows a character at a time (the page text) costs no copy each time.
    virtual void appendCaption(const QString &text) { setCaption(caption() + text); }
    virtual double fontSize() const = 0;
    virtual void setFontSize(double points) = 0;
};

class TextBox : public Control
{
public:
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual bool isLocked() const = 0;
    virtual void setLocked(bool locked) = 0;
    virtual void setBackgroundColor(Rgb colour) = 0;
    // Selects the whole text, so that typing replaces it.
    virtual void selectAll() = 0;
};

// An option button drawn in push-button style: Value True looks pressed.
class OptionButton : public Control
{
public:
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    virtual bool value() const = 0;
    virtual void setValue(bool pressed) = 0;
};

} // namespace bt
