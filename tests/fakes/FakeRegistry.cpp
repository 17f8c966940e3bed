/*
 * Implements the fake registry's calls against a store that several fakes share. Every public call
 * first goes through fails, which records and journals the call, runs the test's hook and then
 * answers with either a failure queued for that kind of call or the store's down reason. Calls
 * that read or change a bench's entries must then pass holdsIdentity, which claims the identity
 * again after the store has lost every connection, unless another fake now holds it. Entries are
 * keyed by address: reserve adds them, confirm and skip stamp them with the store's clock, and
 * unconfirmed lists this identity's open ones.
 */
#include "FakeRegistry.h"

#include <algorithm>

namespace bt::fake
{

// Returns true when the call must fail, and records it either way. A queued failure for this kind
// of call wins over the down reason and is used up even while the store is down: with the store
// down for "net" and failNext("find", "x"), one find fails with "x" and the next fails with "net".
bool FakeRegistry::fails(const QString &call, const QString &detail, QString *why)
{
    m_calls << (detail.isEmpty() ? call : call + u' ' + detail);
    if (m_journal)
        m_journal->add(QStringLiteral("registry %1 %2").arg(m_bench, m_calls.last()));
    if (m_onCall)
        m_onCall(call);
    QString reason = m_store->down;
    if (const auto it = m_failNext.find(call); it != m_failNext.end()) {
        reason = *it;
        m_failNext.erase(it);
    }
    if (reason.isEmpty())
        return false;
    *why = reason;
    return true;
}

bool FakeRegistry::holdsIdentity(QString *why)
{
    if (m_benchId.isEmpty()) {
        *why = QStringLiteral("no identity claimed");
        return false;
    }
    // Fast path: claimed in the current epoch and still the holder. takeDown raises the epoch and
    // clears the claims, so after it the code below claims again, for example moving m_epoch from
    // 0 to 1.
    if (m_epoch == m_store->connectionEpoch && m_store->claims.value(m_benchId) == this)
        return true;
    // A new connection claims the identity again.
    if (const void *holder = m_store->claims.value(m_benchId); holder && holder != this) {
        *why = QStringLiteral("identity %1 held by another connection").arg(m_benchId);
        return false;
    }
    m_store->claims.insert(m_benchId, this);
    m_epoch = m_store->connectionEpoch;
    return true;
}

bool FakeRegistry::connect(QString *why)
{
    return !fails(QStringLiteral("connect"), {}, why);
}

bool FakeRegistry::claim(const QString &benchId, const QString &folder, QString *why)
{
    if (fails(QStringLiteral("claim"), benchId, why))
        return false;
    // Claiming the same identity again keeps the existing claim; only a change of identity gives
    // up the old one.
    if (m_benchId != benchId)
        release();
    m_benchId = benchId;
    m_folder = folder;
    if (holdsIdentity(why))
        return true;
    // Clearing the identity makes later calls fail with "no identity claimed" until a claim
    // succeeds.
    m_benchId.clear();
    *why = QStringLiteral("本工位的标识 %1 正由另一个程序使用").arg(benchId);
    return false;
}

void FakeRegistry::release()
{
    // Removes the store's claim only if this fake holds it, so releasing never drops another
    // connection's claim.
    if (!m_benchId.isEmpty() && m_store->claims.value(m_benchId) == this)
        m_store->claims.remove(m_benchId);
    m_benchId.clear();
}

bool FakeRegistry::find(const QStringList &addresses, std::vector<RegistryEntry> *found,
                        QString *why)
{
    // find needs no claimed identity. Addresses with no entry are left out, so found can be
    // shorter than addresses.
    if (fails(QStringLiteral("find"), {}, why))
        return false;
    ++m_store->finds;
    found->clear();
    for (const QString &a : addresses) {
        if (const auto it = m_store->entries.constFind(a); it != m_store->entries.cend())
            found->push_back(*it);
    }
    return true;
}

ReserveResult FakeRegistry::reserve(const Reservation &reservation)
{
    ReserveResult result;
    if (fails(QStringLiteral("reserve"), reservation.address, &result.error) ||
        !holdsIdentity(&result.error)) {
        result.status = ReserveResult::Status::Failed;
        return result;
    }
    // An existing entry answers Held with that entry, even when it is this bench's own, and is
    // never overwritten.
    if (const auto it = m_store->entries.constFind(reservation.address);
        it != m_store->entries.cend()) {
        result.status = ReserveResult::Status::Held;
        result.holder = *it;
        return result;
    }
    RegistryEntry e;
    e.address = reservation.address;
    e.serial = reservation.serial;
    e.bench = m_bench;
    e.benchId = m_benchId;
    e.attempt = reservation.attempt;
    e.folder = reservation.folder;
    e.row = reservation.row;
    e.line = reservation.line;
    e.reservedAt = m_store->now;
    m_store->entries.insert(e.address, e);
    // The entry is already stored, so a retry of the same address answers Held with this bench's
    // own entry.
    if (m_loseReserveAnswer) {
        m_loseReserveAnswer = false;
        result.error = QStringLiteral("server closed the connection unexpectedly");
        return result;
    }
    result.status = ReserveResult::Status::Reserved;
    result.holder = e;
    return result;
}

bool FakeRegistry::confirm(const QString &address, const QString &reportLine, QString *why)
{
    if (fails(QStringLiteral("confirm"), address, why) || !holdsIdentity(why))
        return false;
    const auto it = m_store->entries.find(address);
    // Ownership is checked by identity (benchId), not by the bench name.
    if (it == m_store->entries.end() || it->benchId != m_benchId) {
        *why = QStringLiteral("no entry of this bench");
        return false;
    }
    // The first confirmation time is kept; confirming again only replaces the report line.
    if (!it->confirmedAt.isValid())
        it->confirmedAt = m_store->now;
    it->reportLine = reportLine;
    return true;
}

bool FakeRegistry::skip(const QString &address, const QString &reason, QString *why)
{
    if (fails(QStringLiteral("skip"), address, why) || !holdsIdentity(why))
        return false;
    const auto it = m_store->entries.find(address);
    // A missing, foreign or already confirmed entry is left alone, and skip still reports success.
    if (it != m_store->entries.end() && it->benchId == m_benchId && !it->confirmedAt.isValid()) {
        if (!it->skippedAt.isValid())
            it->skippedAt = m_store->now;
        it->skipReason = reason;
    }
    return true;
}

bool FakeRegistry::unconfirmed(std::vector<RegistryEntry> *found, QString *why)
{
    if (fails(QStringLiteral("unconfirmed"), {}, why) || !holdsIdentity(why))
        return false;
    found->clear();
    for (const RegistryEntry &e : m_store->entries) {
        if (e.benchId == m_benchId && !e.confirmedAt.isValid() && !e.skippedAt.isValid())
            found->push_back(e);
    }
    // Many entries share the store's fixed clock time. The sort is stable and the map iterates in
    // address order, so entries with equal times stay in address order.
    std::stable_sort(
        found->begin(), found->end(),
        [](const RegistryEntry &a, const RegistryEntry &b) { return a.reservedAt < b.reservedAt; });
    return true;
}

} // namespace bt::fake
