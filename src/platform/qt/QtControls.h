#pragma once
// Qt widgets behind the simple controls: QLabel (Label), QLineEdit (TextBox) and a
// checkable QPushButton (OptionButton). Each keeps the twip geometry it was given and
// places its widget at the rounded pixels.

#include "platform/Controls.h"
#include "platform/qt/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace bt
{

template <class Base, class W> class QtControl : public Base
{
public:
    explicit QtControl(W *widget) : m_w(widget) {}
    Rect geometry() const override { return m_geometry; }
    void setGeometry(const Rect &r) override
    {
        m_geometry = r;
        m_w->setGeometry(toPixelRect(r, m_w));
    }
    bool isVisible() const override { return m_visible; }
    void setVisible(bool visible) override
    {
        m_visible = visible;
        m_w->setVisible(visible);
    }
    void setFocus() override { m_w->setFocus(Qt::OtherFocusReason); }
    bool hasFocus() const override { return m_w->hasFocus(); }
    W *widget() const { return m_w; }

protected:
    W *m_w;
    Rect m_geometry;
    bool m_visible = true;
};

class QtLabel final : public QtControl<Label, QLabel>
{
public:
    using QtControl::QtControl;
    QString caption() const override { return m_w->text(); }
    void setCaption(const QString &caption) override { m_w->setText(caption); }
    double fontSize() const override { return m_w->font().pointSizeF(); }
    void setFontSize(double points) override;
};

class QtTextBox final : public QtControl<TextBox, QLineEdit>
{
public:
    using QtControl::QtControl;
    QString text() const override { return m_w->text(); }
    void setText(const QString &text) override { m_w->setText(text); }
    bool isLocked() const override { return m_w->isReadOnly(); }
    void setLocked(bool locked) override { m_w->setReadOnly(locked); }
    void setBackgroundColor(Rgb colour) override;
};

class QtOptionButton final : public QtControl<OptionButton, QPushButton>
{
public:
    using QtControl::QtControl;
    QString caption() const override { return m_w->text(); }
    void setCaption(const QString &caption) override { m_w->setText(caption); }
    bool value() const override { return m_w->isChecked(); }
    void setValue(bool pressed) override { m_w->setChecked(pressed); }
};

} // namespace bt
