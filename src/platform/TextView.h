#pragma once
// The terminal view (and the result views) as the logic sees it: a text model addressed by
// character positions (UTF-16 code units), an insertion point (SelStart) and insertion
// at it (SelText). The text holds exactly the characters inserted, line ends and NULs
// included; how they look on screen is the implementation's business.
//
// Used by the receive path, the key handlers, the jobs and the MAC list tools for the
// terminal view RichTextBox1, the hidden list holder RichTextBox2 and the result view
// RichTextBox3.

#include "Controls.h"

namespace bt
{

class TextView : public Control
{
public:
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual int length() const = 0;
    // A position beyond the end means the end; a negative one means 0.
    virtual int selStart() const = 0;
    virtual void setSelStart(int position) = 0;
    // Inserts at the insertion point; the insertion point moves behind the inserted text.
    virtual void setSelText(const QString &text) = 0;
    // The text the operator selected with the mouse (empty when nothing is selected).
    virtual QString selectedText() const = 0;
    virtual bool contains(const QString &needle) const { return text().contains(needle); }
    // Where the last occurrence of needle starts; -1 when there is none.
    virtual qsizetype lastIndexOf(const QString &needle) const
    {
        return text().lastIndexOf(needle);
    }
    virtual void setBackgroundColor(Rgb colour) = 0;
    // Word wrap of long lines (AutoSwitchLine switches it off).
    virtual void setWordWrap(bool on) = 0;
};

} // namespace bt
