#pragma once
// The text of a rich-text view as a plain string with an insertion point: the semantics of
// Text, SelStart and SelText that every TextView implementation shares. Appending at the
// end is cheap (amortised), which the receive path relies on.

#include <QString>

namespace bt
{

class TextModel
{
public:
    const QString &text() const { return m_text; }
    int length() const { return int(m_text.size()); }
    void setText(const QString &text)
    {
        m_text = text;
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
        if (at == length() && s.size() == 1)
            m_text.append(s.front()); // the receive path's case: one character at the end
        else if (at == length())
            m_text.append(s);
        else
            m_text.insert(at, s);
        m_selStart = at + int(s.size());
        return at;
    }

private:
    QString m_text;
    int m_selStart = 0;
};

} // namespace bt
