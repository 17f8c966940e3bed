#pragma once
// The text of a rich-text view as a plain string with an insertion point: the semantics of
// Text, SelStart and SelText that every TextView implementation shares. Appending at the
// end is cheap (amortised, a character at a time without a call into Qt), which the receive
// path relies on.

#include "platform/GrowingText.h"

#include <QString>

namespace bt
{

class TextModel
{
public:
    const QString &text() const { return m_text.str(); }
    int length() const { return int(m_text.size()); }
    void setText(const QString &text)
    {
        m_text.assign(text); // a flood clears the view at every chunk: the storage stays
        m_selStart = 0;
    }
    int selStart() const { return m_selStart; }
    void setSelStart(int position)
    {
        m_selStart = position < 0 ? 0 : (position > length() ? length() : position);
    }
    // Returns the position the text went in at.
    int insert(const QString &s)
    {
        const int at = m_selStart > length() ? length() : m_selStart;
        if (at == length())
            m_text.append(s);
        else
            m_text.edit().insert(at, s);
        m_selStart = at + int(s.size());
        return at;
    }

private:
    GrowingText m_text;
    int m_selStart = 0;
};

} // namespace bt
