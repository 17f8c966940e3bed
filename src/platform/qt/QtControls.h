#pragma once
// Qt widgets behind the simple controls: QLabel (Label), QLineEdit (TextBox) and a
// checkable QPushButton (OptionButton). Each keeps the twip geometry it was given and
// places its widget at the rounded pixels.

#include "platform/Controls.h"
#include "platform/GrowingText.h"
#include "platform/qt/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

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

// The caption is held here; a label set invisible (the page text's holder Label2, which
// changes with every received character) passes it to its widget only when shown again,
// and a caption set again unchanged does not reach the widget.
class QtLabel final : public QtControl<Label, QLabel>
{
public:
    explicit QtLabel(QLabel *widget) : QtControl(widget) { m_caption.assign(widget->text()); }
    QString caption() const override { return m_caption.str(); }
    // The caption is shown by `show` (a status line) instead of the widget, which stays empty.
    void showCaptionElsewhere(std::function<void(const QString &)> show)
    {
        m_elsewhere = std::move(show);
        m_w->clear();
        m_elsewhere(m_caption.str());
    }
    void setCaption(const QString &caption) override
    {
        if (m_elsewhere) {
            if (caption != m_caption.str()) {
                m_caption.assign(caption);
                m_elsewhere(caption);
            }
            return;
        }
        // The same caption again repaints nothing.
        if (caption == m_caption.str() && !m_widgetStale)
            return;
        m_caption.assign(caption); // the page text empties at every page: its storage stays
        m_widgetStale = !m_visible;
        if (m_visible)
            m_w->setText(caption);
    }
    void appendCaption(const QString &text) override
    {
        if (m_elsewhere) {
            m_caption.append(text);
            m_elsewhere(m_caption.str());
            return;
        }
        // The page text grows a received character at a time.
        m_caption.append(text);
        m_widgetStale = !m_visible;
        if (m_visible)
            m_w->setText(m_caption.str());
    }
    void setVisible(bool visible) override
    {
        if (visible && m_widgetStale && !m_elsewhere) {
            m_w->setText(m_caption.str());
            m_widgetStale = false;
        }
        QtControl::setVisible(visible);
    }
    double fontSize() const override { return m_w->font().pointSizeF(); }
    void setFontSize(double points) override;

private:
    GrowingText m_caption;
    bool m_widgetStale = false;
    std::function<void(const QString &)> m_elsewhere;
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
    // Also once the mouse press under way has placed the cursor (which drops a selection).
    void selectAll() override;
};

// A caption that does not fit the button at its design font size gets the largest size
// that fits (the fonts the system falls back to for Chinese and for the design's fonts are
// wider than the design's own).
class QtOptionButton final : public QtControl<OptionButton, QPushButton>
{
public:
    using QtControl::QtControl;
    QString caption() const override { return m_w->text(); }
    void setCaption(const QString &caption) override;
    bool value() const override { return m_w->isChecked(); }
    void setValue(bool pressed) override { m_w->setChecked(pressed); }
    void setGeometry(const Rect &r) override;
    void setDesignFont(const QFont &font);
    // Space a caption may take inside the button's border, pixels.
    static constexpr int kBorder = 2;

private:
    void fitCaption();
    QFont m_design;
};

} // namespace bt
