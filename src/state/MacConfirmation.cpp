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

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A line longer than this cannot be a line confirmation: only its end is kept.
constexpr qsizetype kLineSlack = 64;

} // namespace

void MacConfirmation::arm(const QString &command, const QStringList &confirmations,
                          const QStringList &lineConfirmations, const QStringList &restarts)
{
    m_armed = true;
    m_outcome = Outcome::Waiting;
    m_command = command;
    m_longest = command.size();
    const auto keep = [this](const QStringList &from, QStringList &to) {
        to.clear();
        for (const QString &t : from) {
            if (t.isEmpty())
                continue;
            to << t;
            m_longest = std::max(m_longest, t.size());
        }
    };
    keep(confirmations, m_confirmations);
    keep(lineConfirmations, m_lineConfirmations);
    keep(restarts, m_restarts);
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

qsizetype MacConfirmation::firstLine() const
{
    // A line starts after a line end (or where the text after the echo starts) and counts
    // only once its own line end has come.
    qsizetype start = 0;
    while (start < m_text.size()) {
        qsizetype end = start;
        while (end < m_text.size() && !isLineEnd(m_text.at(end)))
            ++end;
        if (end == m_text.size())
            return -1;
        QStringView line = QStringView(m_text).mid(start, end - start);
        while (!line.isEmpty() && isBlank(line.front()))
            line = line.mid(1);
        while (!line.isEmpty() && isBlank(line.back()))
            line.chop(1);
        for (const QString &t : m_lineConfirmations) {
            if (line == t)
                return start;
        }
        start = end + 1;
    }
    return -1;
}

MacConfirmation::Outcome MacConfirmation::feed(QStringView text)
{
    if (!m_armed || m_outcome != Outcome::Waiting)
        return m_armed ? m_outcome : Outcome::Waiting;
    m_text += text;
    if (!m_echoSeen) {
        const qsizetype echo = m_text.indexOf(m_command);
        const qsizetype restart = firstOf(m_text, m_restarts);
        if (restart >= 0 && (echo < 0 || restart < echo))
            return m_outcome = Outcome::Restarted;
        if (echo < 0) {
            m_text.remove(0, std::max<qsizetype>(m_text.size() - (m_longest - 1), 0));
            return m_outcome;
        }
        m_echoSeen = true;
        // The line the echo ends stays a line start: what follows it is a line of its own.
        m_text.remove(0, echo + m_command.size());
        m_text.prepend(u'\n');
    }
    qsizetype confirmed = firstOf(m_text, m_confirmations);
    if (const qsizetype line = firstLine(); line >= 0 && (confirmed < 0 || line < confirmed))
        confirmed = line;
    const qsizetype restart = firstOf(m_text, m_restarts);
    if (confirmed >= 0 && (restart < 0 || confirmed < restart))
        return m_outcome = Outcome::Confirmed;
    if (restart >= 0)
        return m_outcome = Outcome::Restarted;
    // Enough for a match split between this text and the next, from a line start on.
    const qsizetype keep = m_longest + kLineSlack;
    if (m_text.size() > keep) {
        qsizetype from = m_text.size() - keep;
        // Keep a line end in front, so that a line in progress still counts as a line.
        while (from > 0 && !isLineEnd(m_text.at(from - 1)))
            --from;
        if (from == 0 || m_text.size() - from > 2 * keep) {
            // One long line: its end is kept behind a mark, so that it is never taken for a
            // line of its own.
            m_text.remove(0, m_text.size() - (m_longest - 1));
            m_text.prepend(QChar(u'\x01'));
        } else {
            m_text.remove(0, from);
        }
    }
    return m_outcome;
}

} // namespace bt
