#pragma once
// The MAC ledger of the program folder: every address this folder ever put on the wire, and
// what became of it. An address is spent the moment before it is sent: MAC programming
// records the row as sent (synced) before it writes the MAC command, and an address the
// ledger holds as spent is never sent again, whatever the row counter says. A sent row ends
// confirmed (the switch showed its address), skipped (the operator gave it up after checking
// the switch), or unsent (the command was held back after the record was made); one that did
// neither is shown to the operator at the next Esc of any program on the folder.
//
// "/macsent.txt" holds one record a line, tab-separated, GB18030 with CR LF, appended and
// synced; a line cut short by a crash is ignored (it was written before its command, which
// therefore never went out):
//   list       time  list  start-row  rows
//   sent       time  list  row  serial  address  attempt  line
//   unsent     time  list  row  serial  address  attempt  reason
//   confirmed  time  list  row  serial  address  attempt
//   skipped    time  list  row  serial  address  attempt  reason
// "list" names the MAC list the folder's row counter belongs to (listIdentity of the table);
// a row counts from 0 as the counter file does; "line" is the line of the list file the row
// was on (what the operator reads; missing in records of earlier versions); an attempt is a
// random name of one send, which the factory's registry keeps with its entry.
// "/macskipped.txt" is the operator's record of skipped rows: the line of the list file, serial,
// address, the time it was sent, the time it was skipped and why, tab-separated, a line each.
//
// MAC programming owns the ledger: it loads it at Esc, while it holds the folder's lock (so
// no other program appends meanwhile), and appends to it during the run.

#include "platform/Clock.h"
#include "platform/Files.h"
#include "state/Limits.h"
#include "state/MacTable.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace bt
{

// One send of one row.
struct SentRow {
    enum class State { Sent, Unsent, Confirmed, Skipped };
    State state = State::Sent;
    QString list;
    long long row = -1;
    long long line = -1; // the row's line in the list file; -1 unknown
    QString serial;
    QString address; // as the list holds it
    QString attempt;
    QString sentAt; // local time, "yyyy-MM-dd HH:mm:ss"
};

// The identity of a MAC list: its rows' serial numbers and addresses, hashed. Two lists are
// the same list when every row is the same, whatever their line ends or extra columns.
QString listIdentity(const MacTable &table, long long rows);

class MacLedger
{
public:
    MacLedger(Files &files, Clock &clock);

    // Names of sends (and of new bench identities): random unless a test sets its own.
    void setNameSource(std::function<QString()> source) { m_newName = std::move(source); }
    QString newName() const { return m_newName(); }

    // Reads the journal (none yet is an empty ledger). False with the reason when it exists
    // and cannot be read: then nothing may be sent.
    bool load(QString *why);

    // The list the folder's row counter belongs to; "" when none is recorded.
    QString currentList() const { return m_currentList; }
    // Whether the address (any separators) was sent and not held back.
    bool isSpent(const QString &address) const;
    // The send of the address, when it is spent; nullptr otherwise.
    const SentRow *spentAs(const QString &address) const;
    // Sends neither confirmed, skipped nor held back, oldest first.
    std::vector<SentRow> unconfirmed() const;
    // The send with this attempt name; nullptr when the ledger has none.
    const SentRow *attempt(const QString &name) const;
    // The highest row of the list that is spent; -1 when none is.
    long long lastSpentRow(const QString &list) const;

    // Each record is appended and synced; false (with the reason) when it could not be.
    bool recordList(const QString &list, long long startRow, long long rows, QString *why);
    // Records the row (found on the list file's line) as sent under a new attempt name
    // (returned in *sent).
    bool recordSent(const QString &list, long long row, long long line, const QString &serial,
                    const QString &address, SentRow *sent, QString *why);
    bool recordUnsent(const SentRow &sent, const QString &reason, QString *why);
    bool recordConfirmed(const SentRow &sent, QString *why);
    // Writes the skipped-rows line, then the journal's.
    bool recordSkipped(const SentRow &sent, const QString &reason, QString *why);

private:
    void apply(const QStringList &fields);
    bool append(const QStringList &fields, QString *why);
    SentRow &entry(const QString &attempt);
    QString now() const;

    Files &m_files;
    Clock &m_clock;
    std::function<QString()> m_newName;
    QString m_currentList;
    std::vector<SentRow> m_sends; // in the order they were first recorded
    QHash<QString, size_t> m_byAttempt;
    QHash<QString, size_t> m_spent; // pairs -> the send that spent them
    bool m_needsLineEnd = false;    // the journal ends in a line cut short
};

} // namespace bt
