#pragma once
// The factory's record of every MAC address handed out, shared by all benches: one entry per
// address, which the store keeps unique across machines. A bench reserves an address before
// it sends it to a switch and confirms it once the switch shows it. The folder files (counter
// and report) stay the bench's own record; the registry is what no single folder can see.
//
// Addresses go in and come out in the colon form of six lower-case pairs
// ("00:1a:2b:3c:4d:5e"). Every call that fails says why in *why (the server's own words);
// a call never blocks much longer than the adapter's time limit.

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
    QString bench;         // the bench that reserved it
    QString folder;        // that bench's program folder
    long long row = -1;    // the row of its MAC list
    QDateTime reservedAt;  // when it was reserved
    QDateTime confirmedAt; // when its switch confirmed it; null while only reserved
    QString reportLine;    // the report line written at the confirmation
};

// What a bench asks to reserve: this bench, this folder, this row of its list.
struct Reservation {
    QString address;
    QString serial;
    QString folder;
    long long row = -1;
};

struct ReserveResult {
    enum class Status {
        Reserved, // the entry is new and this bench's
        Held,     // the address has an entry already: holder is it (possibly this bench's own)
        Failed,   // the registry could not be asked: error says why; nothing was reserved
    };
    Status status = Status::Failed;
    RegistryEntry holder;
    QString error;
};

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
    // The entries held for any of the addresses, in one query.
    virtual bool find(const QStringList &addresses, std::vector<RegistryEntry> *found,
                      QString *why) = 0;
    // Inserts the address as reserved by this bench, in one transaction.
    virtual ReserveResult reserve(const Reservation &reservation) = 0;
    // Marks this bench's entry of the address confirmed, with the report line. Confirming
    // an entry again keeps its first confirmation time.
    virtual bool confirm(const QString &address, const QString &reportLine, QString *why) = 0;
    // Something about the registry the operator should know (its commits do not wait for a
    // standby, say), given once; empty when there is nothing new.
    virtual QString takeNotice() { return QString(); }
};

} // namespace bt
