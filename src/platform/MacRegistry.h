#pragma once
// The factory's record of every MAC address handed out, shared by all benches: one entry per
// address, which the store keeps unique across machines. A bench reserves an address right
// before it sends it to a switch (the entry says "sent" from then on), and confirms it once
// the switch shows it, or marks it skipped when the operator gave it up. An entry that is
// sent and not confirmed is never approved for sending again, to no bench and no row: only
// the very attempt that made it may find it again (its commit's answer was lost). The folder
// files (counter, report, ledger) stay the bench's own record; the registry is what no single
// folder can see.
//
// A bench is known by its identity: a random name kept in its program folder (the bench name
// is for people). A bench claims its identity for its connection; the registry refuses a
// second live connection with the same identity, so two copies of one folder cannot both
// hand out addresses. Entries belong to the identity that made them.
//
// Addresses go in and come out in the colon form of six lower-case pairs
// ("00:1a:2b:3c:4d:5e"). Every call that fails says why in *why (the server's own words,
// never a password); a call never blocks much longer than the adapter's time limit.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace bt
{

// One address as the registry holds it.
struct RegistryEntry {
    QString address;
    QString serial;
    QString bench;         // the name of the bench that reserved it
    QString benchId;       // its identity; empty for entries made before identities
    QString attempt;       // the send that made the entry
    QString folder;        // that bench's program folder
    long long row = -1;    // the row of its MAC list (from 0, as the counter file counts)
    long long line = -1;   // the line of that bench's list file the row was on; -1 unknown
    QDateTime reservedAt;  // when it was reserved
    QDateTime confirmedAt; // when its switch confirmed it; null while only reserved
    QString reportLine;    // the report line written at the confirmation
    QDateTime skippedAt;   // when the operator gave it up unconfirmed; null otherwise
    QString skipReason;
};

// What a bench asks to reserve: this bench, this folder, this row of its list.
struct Reservation {
    QString address;
    QString serial;
    QString folder;
    long long row = -1;
    long long line = -1; // the row's line in the list file (what the operator reads)
    QString attempt;     // the ledger's name of this send
    QString list;        // the identity of the list the row is from
};

struct ReserveResult {
    enum class Status {
        Reserved, // the entry is new and this bench's
        Held,     // the address has an entry already: holder is it (possibly this attempt's own,
                  // when the answer to its commit was lost)
        Failed,   // the registry could not be asked: error says why; nothing was reserved
    };
    Status status = Status::Failed;
    RegistryEntry holder;
    QString error;
};

// Why the last connect failed, for the operator's advice: the network and the server, the
// configured url itself, or the password (missing, or refused by the server).
enum class RegistryProblem { Unreachable, Configuration, PasswordMissing, PasswordRefused };

class MacRegistry
{
public:
    virtual ~MacRegistry() = default;

    // This bench's name, as its entries carry it.
    virtual QString bench() const = 0;
    // The server as the operator may be shown it (never a password).
    virtual QString where() const = 0;

    // Connects when not connected (or when the connection was lost) and brings the schema
    // up to date. Returns false when the registry cannot be used.
    virtual bool connect(QString *why) = 0;
    // After connect returned false: what kind of failure it was.
    virtual RegistryProblem connectProblem() const { return RegistryProblem::Unreachable; }
    // Claims this bench's identity for the connection (and for every connection made again
    // after a loss, until release). Returns false, saying who holds it, when another live
    // connection has claimed the same identity. folder is this bench's program folder, shown
    // to whoever is refused.
    virtual bool claim(const QString &benchId, const QString &folder, QString *why) = 0;
    // Gives the identity up (MAC programming went off).
    virtual void release() = 0;
    // The entries held for any of the addresses, in one query.
    virtual bool find(const QStringList &addresses, std::vector<RegistryEntry> *found,
                      QString *why) = 0;
    // Inserts the address as sent by this bench (its claimed identity), in one transaction.
    virtual ReserveResult reserve(const Reservation &reservation) = 0;
    // Marks this bench's entry of the address confirmed, with the report line. Confirming
    // an entry again keeps its first confirmation time.
    virtual bool confirm(const QString &address, const QString &reportLine, QString *why) = 0;
    // Marks this bench's unconfirmed entry of the address skipped, with the reason. The entry
    // stays: the address is never sent again.
    virtual bool skip(const QString &address, const QString &reason, QString *why) = 0;
    // This bench's entries that are sent and neither confirmed nor skipped, oldest first.
    virtual bool unconfirmed(std::vector<RegistryEntry> *found, QString *why) = 0;
    // Something about the registry the operator should know (its commits do not wait for a
    // standby, say), given once; empty when there is nothing new.
    virtual QString takeNotice() { return QString(); }
};

} // namespace bt
