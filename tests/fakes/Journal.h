#pragma once
// The recorded sequence of a test: every fake writes one line per call, stamped with the
// virtual time, so that a failing test can print everything that happened.

#include <QString>
#include <QStringList>

#include <chrono>
#include <ostream>
#include <string>

namespace bt::fake
{

class Journal
{
public:
    void setTime(std::chrono::nanoseconds t) { m_now = t; }
    void add(const QString &line)
    {
        if (!m_recording)
            return;
        m_lines
            << QStringLiteral("[%1 ms] %2").arg(double(m_now.count()) / 1e6, 0, 'f', 3).arg(line);
    }
    // A journal that records nothing (a simulation running many thousand programs).
    void setRecording(bool on) { m_recording = on; }
    const QStringList &lines() const { return m_lines; }
    std::string dump() const { return ("\n" + m_lines.join(u'\n')).toStdString(); }
    void clear() { m_lines.clear(); }

private:
    std::chrono::nanoseconds m_now{0};
    QStringList m_lines;
    bool m_recording = true;
};

// Control characters spelled out, for the journal and failure messages.
QString visible(const QString &s);

} // namespace bt::fake

// GoogleTest prints QStrings as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << bt::fake::visible(s).toStdString() << '"';
}
