#include "state/MacConfirmation.h"

#include <algorithm>

namespace bt
{

namespace
{

// Where the first of the texts starts in text; -1 when none is there.
qsizetype firstOf(const QString &text, const QStringList &texts)
{
    qsizetype first = -1;
    for (const QString &t : texts) {
        const qsizetype at = text.indexOf(t);
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first;
}

} // namespace

void MacConfirmation::arm(const QString &command, const QStringList &confirmations,
                          const QStringList &restarts)
{
    m_armed = true;
    m_outcome = Outcome::Waiting;
    m_command = command;
    m_confirmations.clear();
    m_restarts.clear();
    m_longest = 0;
    m_echoNeeded = false;
    for (const QString &c : confirmations) {
        if (c.isEmpty())
            continue;
        m_confirmations << c;
        m_longest = std::max(m_longest, c.size());
        m_echoNeeded = m_echoNeeded || command.contains(c);
    }
    for (const QString &r : restarts) {
        if (r.isEmpty())
            continue;
        m_restarts << r;
        m_longest = std::max(m_longest, r.size());
    }
    m_echoSeen = false;
    m_text.clear();
}

void MacConfirmation::disarm()
{
    m_armed = false;
    m_outcome = Outcome::Waiting;
    m_echoSeen = false;
    m_text.clear();
}

void MacConfirmation::keepTail(qsizetype chars)
{
    if (m_text.size() > chars)
        m_text.remove(0, m_text.size() - chars);
}

MacConfirmation::Outcome MacConfirmation::feed(QStringView text)
{
    if (!m_armed || m_outcome != Outcome::Waiting)
        return m_armed ? m_outcome : Outcome::Waiting;
    m_text += text;
    if (!m_echoSeen && !m_command.isEmpty()) {
        const qsizetype echo = m_text.indexOf(m_command);
        const qsizetype restart = firstOf(m_text, m_restarts);
        if (echo >= 0 && (restart < 0 || echo < restart)) {
            m_echoSeen = true;
            m_text.remove(0, echo + m_command.size());
        } else if (m_echoNeeded) {
            if (restart >= 0)
                return m_outcome = Outcome::Restarted;
            keepTail(std::max(m_command.size(), m_longest) - 1);
            return m_outcome;
        }
    }
    const qsizetype confirmed = firstOf(m_text, m_confirmations);
    const qsizetype restart = firstOf(m_text, m_restarts);
    if (confirmed >= 0 && (restart < 0 || confirmed < restart))
        return m_outcome = Outcome::Confirmed;
    if (restart >= 0)
        return m_outcome = Outcome::Restarted;
    // Enough for a match split between this text and the next.
    qsizetype keep = m_longest;
    if (!m_echoSeen)
        keep = std::max(keep, m_command.size());
    keepTail(std::max<qsizetype>(keep - 1, 0));
    return m_outcome;
}

} // namespace bt
