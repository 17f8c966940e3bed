/*
 * Keeps the MAC journal in macsent.txt as tab-separated records and rebuilds the ledger from it.
 * load clears everything and replays each complete line through apply. Each record* method goes
 * through append, which writes the line first and only then applies it, so memory follows the
 * file. apply keeps three linked structures: m_sends in journal order, m_byAttempt from attempt
 * name to index, and m_spent from address pairs to the index of the send that spent that address.
 */
#include "state/MacLedger.h"

#include "state/MacAddress.h"

#include <QCryptographicHash>
#include <QUuid>

namespace bt
{

namespace
{

// The journal may grow for years; it is read once per Esc.
constexpr qint64 kMaxJournalBytes = 256LL * 1024 * 1024;

const QString kList = QStringLiteral("list");
const QString kSent = QStringLiteral("sent");
const QString kUnsent = QStringLiteral("unsent");
const QString kConfirmed = QStringLiteral("confirmed");
const QString kSkipped = QStringLiteral("skipped");

// A field of a record: tabs and line ends would cut the record, so they become blanks.
QString field(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = QChar(u' ');
    }
    return out;
}

QString randomName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Hashes columns 1 and 2 of the first rows rows, one tab-joined line each, then the row count. The
// result is the first 16 hex digits of the SHA-256, so the same table contents give the same
// identity.
QString listIdentity(const MacTable &table, long long rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (long long r = 0; r < rows; ++r) {
        hash.addData((table.at(r, 1) + u'\t' + table.at(r, 2) + u'\n').toUtf8());
    }
    hash.addData(QByteArray::number(rows));
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// Attempt names come from m_newName, by default a fresh UUID without braces, so each send has its
// own key.
MacLedger::MacLedger(Files &files, Clock &clock)
    : m_files(files), m_clock(clock), m_newName(randomName)
{
}

QString MacLedger::now() const
{
    return m_clock.localDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Returns the send for an attempt, creating it at the end of m_sends if it is new. The stored
// index is the size before emplace_back, which is the new element's position; the returned
// reference is only good until the next new entry.
SentRow &MacLedger::entry(const QString &attempt)
{
    if (const auto it = m_byAttempt.constFind(attempt); it != m_byAttempt.cend())
        return m_sends[*it];
    m_byAttempt.insert(attempt, m_sends.size());
    m_sends.emplace_back();
    m_sends.back().attempt = attempt;
    return m_sends.back();
}

// Field layout: kind, time, list, row, serial, address, attempt, then the line for sent records or
// the reason for unsent and skipped ones. A list record only sets the current list. A record with
// fewer than 7 fields, an empty attempt, an unknown kind or a non-numeric row changes nothing.
void MacLedger::apply(const QStringList &fields)
{
    const QString &kind = fields.at(0);
    if (kind == kList) {
        if (fields.size() >= 3 && !fields.at(2).isEmpty())
            m_currentList = fields.at(2);
        return;
    }
    if (fields.size() < 7 || fields.at(6).isEmpty())
        return;
    SentRow::State state;
    if (kind == kSent)
        state = SentRow::State::Sent;
    else if (kind == kUnsent)
        state = SentRow::State::Unsent;
    else if (kind == kConfirmed)
        state = SentRow::State::Confirmed;
    else if (kind == kSkipped)
        state = SentRow::State::Skipped;
    else
        return;
    bool rowOk = false;
    const long long row = fields.at(3).toLongLong(&rowOk);
    if (!rowOk)
        return;
    const bool known = m_byAttempt.contains(fields.at(6));
    SentRow &e = entry(fields.at(6));
    const size_t index = m_byAttempt.value(e.attempt);
    // Only a sent record, or the first record seen for an attempt, sets the details; line stays -1
    // unless a sent record carries a numeric eighth field.
    if (!known || state == SentRow::State::Sent) {
        e.list = fields.at(2);
        e.row = row;
        e.serial = fields.at(4);
        e.address = fields.at(5);
        e.sentAt = fields.at(1);
        e.line = -1;
        if (state == SentRow::State::Sent && fields.size() >= 8) {
            bool lineOk = false;
            const long long line = fields.at(7).toLongLong(&lineOk);
            e.line = lineOk ? line : -1;
        }
    }
    // A later record never takes a send back to an earlier state: a confirmation stays one.
    if (e.state == SentRow::State::Sent || state == SentRow::State::Confirmed)
        e.state = state;
    const QString pairs = macPairs(e.address);
    if (pairs.isEmpty())
        return;
    // An unsent record frees the address only if m_spent still points to this send, so an unsent
    // for an older attempt cannot free an address that a newer send of the same address has spent.
    if (e.state == SentRow::State::Unsent) {
        if (m_spent.value(pairs, size_t(-1)) == index)
            m_spent.remove(pairs);
    } else {
        m_spent.insert(pairs, index);
    }
}

bool MacLedger::load(QString *why)
{
    m_currentList.clear();
    m_sends.clear();
    m_byAttempt.clear();
    m_spent.clear();
    m_needsLineEnd = false;
    const QString path = m_files.path(file::macSent);
    if (!m_files.exists(path))
        return true;
    const ReadResult r = m_files.readText(path, kMaxJournalBytes);
    if (!r.ok) {
        *why = r.error;
        return false;
    }
    const QString &text = r.text;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        // A final line with no line end is not applied, and the flag makes the next append start a
        // fresh line rather than continue the cut one.
        if (end < 0) {
            // The last line has no line end: a crash cut it short.
            m_needsLineEnd = true;
            break;
        }
        QStringView line = QStringView(text).mid(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            apply(line.toString().split(u'\t'));
        start = end + 1;
    }
    return true;
}

bool MacLedger::append(const QStringList &fields, QString *why)
{
    QStringList cleaned;
    for (const QString &f : fields)
        cleaned << field(f);
    QString line = cleaned.join(u'\t') + QStringLiteral("\r\n");
    if (m_needsLineEnd)
        line.prepend(QStringLiteral("\r\n"));
    // On a failed write neither the flag nor the in-memory state changes.
    if (!m_files.append(m_files.path(file::macSent), line, why))
        return false;
    m_needsLineEnd = false;
    apply(cleaned);
    return true;
}

bool MacLedger::isSpent(const QString &address) const
{
    return spentAs(address) != nullptr;
}

const SentRow *MacLedger::spentAs(const QString &address) const
{
    const QString pairs = macPairs(address);
    if (pairs.isEmpty())
        return nullptr;
    const auto it = m_spent.constFind(pairs);
    return it == m_spent.cend() ? nullptr : &m_sends[*it];
}

// Copies of the sends whose latest state is still Sent, in journal order.
std::vector<SentRow> MacLedger::unconfirmed() const
{
    std::vector<SentRow> out;
    for (const SentRow &s : m_sends) {
        if (s.state == SentRow::State::Sent)
            out.push_back(s);
    }
    return out;
}

const SentRow *MacLedger::attempt(const QString &name) const
{
    const auto it = m_byAttempt.constFind(name);
    return it == m_byAttempt.cend() ? nullptr : &m_sends[*it];
}

// Highest row of this list that any send other than an unsent one reached; -1 when there is none.
long long MacLedger::lastSpentRow(const QString &list) const
{
    long long last = -1;
    for (const SentRow &s : m_sends) {
        if (s.list == list && s.state != SentRow::State::Unsent)
            last = std::max(last, s.row);
    }
    return last;
}

bool MacLedger::recordList(const QString &list, long long startRow, long long rows, QString *why)
{
    return append({kList, now(), list, QString::number(startRow), QString::number(rows)}, why);
}

bool MacLedger::recordSent(const QString &list, long long row, long long line,
                           const QString &serial, const QString &address, SentRow *sent,
                           QString *why)
{
    // The new attempt name goes into the record, and the caller's copy is read back from the
    // applied entry.
    const QString name = m_newName();
    if (!append({kSent, now(), list, QString::number(row), serial, address, name,
                 QString::number(line)},
                why))
        return false;
    *sent = *attempt(name);
    return true;
}

bool MacLedger::recordUnsent(const SentRow &sent, const QString &reason, QString *why)
{
    return append({kUnsent, now(), sent.list, QString::number(sent.row), sent.serial, sent.address,
                   sent.attempt, reason},
                  why);
}

bool MacLedger::recordConfirmed(const SentRow &sent, QString *why)
{
    return append({kConfirmed, now(), sent.list, QString::number(sent.row), sent.serial,
                   sent.address, sent.attempt},
                  why);
}

// The human-readable line goes to macskipped.txt before the journal record. If the journal append
// then fails, that line stays written. A line number of 0 or less is written as an empty field.
bool MacLedger::recordSkipped(const SentRow &sent, const QString &reason, QString *why)
{
    const QString line = QStringList{sent.line > 0 ? QString::number(sent.line) : QString(),
                                     field(sent.serial),
                                     field(sent.address),
                                     field(sent.sentAt),
                                     now(),
                                     field(reason)}
                             .join(u'\t') +
                         QStringLiteral("\r\n");
    if (!m_files.append(m_files.path(file::macSkipped), line, why))
        return false;
    return append({kSkipped, now(), sent.list, QString::number(sent.row), sent.serial, sent.address,
                   sent.attempt, reason},
                  why);
}

} // namespace bt
