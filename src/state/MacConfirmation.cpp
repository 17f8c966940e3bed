#include "state/MacConfirmation.h"

#include <algorithm>

namespace bt
{

void MacConfirmation::arm(const QString &command, const QStringList &confirmations)
{
    m_armed = true;
    m_command = command;
    m_confirmations.clear();
    m_longest = 0;
    m_echoNeeded = false;
    for (const QString &c : confirmations) {
        if (c.isEmpty())
            continue;
        m_confirmations << c;
        m_longest = std::max(m_longest, c.size());
        m_echoNeeded = m_echoNeeded || command.contains(c);
    }
    m_echoSeen = false;
    m_text.clear();
}

void MacConfirmation::disarm()
{
    m_armed = false;
    m_echoSeen = false;
    m_text.clear();
}

void MacConfirmation::keepTail(qsizetype chars)
{
    if (m_text.size() > chars)
        m_text.remove(0, m_text.size() - chars);
}

bool MacConfirmation::feed(QStringView text)
{
    if (!m_armed)
        return false;
    m_text += text;
    if (!m_echoSeen && !m_command.isEmpty()) {
        if (const qsizetype at = m_text.indexOf(m_command); at >= 0) {
            m_echoSeen = true;
            m_text.remove(0, at + m_command.size());
        } else if (m_echoNeeded) {
            keepTail(m_command.size() - 1);
            return false;
        }
    }
    for (const QString &c : m_confirmations) {
        if (m_text.contains(c))
            return true;
    }
    // Enough for a match split between this text and the next.
    qsizetype keep = m_longest;
    if (!m_echoSeen)
        keep = std::max(keep, m_command.size());
    keepTail(std::max<qsizetype>(keep - 1, 0));
    return false;
}

} // namespace bt
