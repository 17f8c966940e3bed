#include "FakeRegistry.h"

namespace bt::fake
{

bool FakeRegistry::fails(const QString &call, const QString &detail, QString *why)
{
    m_calls << (detail.isEmpty() ? call : call + u' ' + detail);
    if (m_journal)
        m_journal->add(QStringLiteral("registry %1 %2").arg(m_bench, m_calls.last()));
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

bool FakeRegistry::connect(QString *why)
{
    return !fails(QStringLiteral("connect"), {}, why);
}

bool FakeRegistry::find(const QStringList &addresses, std::vector<RegistryEntry> *found,
                        QString *why)
{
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
    if (fails(QStringLiteral("reserve"), reservation.address, &result.error)) {
        result.status = ReserveResult::Status::Failed;
        return result;
    }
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
    e.folder = reservation.folder;
    e.row = reservation.row;
    e.reservedAt = m_store->now;
    m_store->entries.insert(e.address, e);
    result.status = ReserveResult::Status::Reserved;
    return result;
}

bool FakeRegistry::confirm(const QString &address, const QString &reportLine, QString *why)
{
    if (fails(QStringLiteral("confirm"), address, why))
        return false;
    const auto it = m_store->entries.find(address);
    if (it == m_store->entries.end() || it->bench != m_bench) {
        *why = QStringLiteral("no entry of this bench");
        return false;
    }
    if (!it->confirmedAt.isValid())
        it->confirmedAt = m_store->now;
    it->reportLine = reportLine;
    return true;
}

} // namespace bt::fake
