/*
 * Keeps all of a TextView's state in memory, with no widget behind it. Text, caret position and
 * insertion go to m_model. Selected text, colour, geometry, visibility, focus and word wrap are
 * plain fields that the setters store and the getters return. The fields are protected, so a
 * derived view can reach the model and state directly.
 */
#pragma once
// A text view with no widget behind it: the hidden work area RichTextBox2, which is never
// shown, and the base of the recording fake.

#include "TextModel.h"
#include "TextView.h"

namespace bt
{

class MemoryTextView : public TextView
{
public:
    // The initial text goes through m_model.setText, the same as a later setText call.
    explicit MemoryTextView(const QString &initial = QString()) { m_model.setText(initial); }
    QString text() const override { return m_model.text(); }
    void setText(const QString &text) override { m_model.setText(text); }
    int length() const override { return m_model.length(); }
    int selStart() const override { return m_model.selStart(); }
    void setSelStart(int position) override { m_model.setSelStart(position); }
    // Inserts at the caret through m_model.insert and leaves m_selected as it was.
    void setSelText(const QString &text) override { m_model.insert(text); }
    // Returns only what setSelectedText stored. Text changes, insertions and caret moves never
    // update it.
    QString selectedText() const override { return m_selected; }
    bool contains(const QString &needle) const override { return m_model.text().contains(needle); }
    qsizetype lastIndexOf(const QString &needle) const override
    {
        return m_model.text().lastIndexOf(needle);
    }
    void setBackgroundColor(Rgb colour) override { m_colour = colour; }
    void setWordWrap(bool on) override { m_wordWrap = on; }
    Rect geometry() const override { return m_geometry; }
    void setGeometry(const Rect &r) override { m_geometry = r; }
    bool isVisible() const override { return m_visible; }
    void setVisible(bool visible) override { m_visible = visible; }
    void setFocus() override { m_focus = true; }
    bool hasFocus() const override { return m_focus; }

    // Test and fake helpers.
    void setSelectedText(const QString &s) { m_selected = s; }
    void setHasFocus(bool focus) { m_focus = focus; }
    Rgb backgroundColor() const { return m_colour; }
    bool wordWrap() const { return m_wordWrap; }

protected:
    TextModel m_model;
    QString m_selected;
    Rect m_geometry;
    // A new view starts with a white background, hidden, without focus and with word wrap on.
    Rgb m_colour{255, 255, 255};
    bool m_visible = false;
    bool m_focus = false;
    bool m_wordWrap = true;
};

} // namespace bt
