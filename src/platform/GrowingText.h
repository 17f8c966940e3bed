#pragma once
// A string that grows at its end a character at a time without a call into Qt for each
// character: appended characters wait in a plain buffer until the string is read. The page
// text and the terminal view's text grow this way with every received character.

#include <QString>
#include <QStringView>

#include <vector>

namespace bt
{

class GrowingText
{
public:
    const QString &str() const
    {
        settle();
        return m_text;
    }
    qsizetype size() const { return m_text.size() + qsizetype(m_tail.size()); }
    void append(QChar c) { m_tail.push_back(c.unicode()); }
    void append(const QString &s)
    {
        if (s.size() == 1) {
            append(s.front());
            return;
        }
        settle();
        m_text.append(s);
    }
    // Replaces the whole string; emptied, it keeps its storage.
    void assign(const QString &s)
    {
        m_tail.clear();
        if (s.isEmpty())
            m_text.resize(0);
        else
            m_text = s;
    }
    // The string itself, for changes other than appending.
    QString &edit()
    {
        settle();
        return m_text;
    }

private:
    void settle() const
    {
        if (m_tail.empty())
            return;
        m_text.append(QStringView(m_tail.data(), qsizetype(m_tail.size())));
        m_tail.clear();
    }

    mutable QString m_text;
    mutable std::vector<char16_t> m_tail;
};

} // namespace bt
