#pragma once
// A recording fake of the factory's MAC registry. Several fakes (benches) may share one
// store, as benches share one database; the store can be taken down (every call fails with
// the given reason until it is up again) or made to fail the next call of one kind.

#include "Journal.h"
#include "platform/MacRegistry.h"

#include <QMap>

#include <memory>

namespace bt::fake
{

struct RegistryStore {
    QMap<QString, RegistryEntry> entries; // by address
    QString down;                         // non-empty: unreachable, for this reason
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0), Qt::UTC);
    int finds = 0; // queries the pre-flight made
};

class FakeRegistry final : public MacRegistry
{
public:
    FakeRegistry(QString bench, std::shared_ptr<RegistryStore> store, Journal *journal = nullptr)
        : m_bench(std::move(bench)), m_store(std::move(store)), m_journal(journal)
    {
    }

    QString bench() const override { return m_bench; }
    QString where() const override { return QStringLiteral("registry.test/factory"); }
    bool connect(QString *why) override;
    bool find(const QStringList &addresses, std::vector<RegistryEntry> *found,
              QString *why) override;
    ReserveResult reserve(const Reservation &reservation) override;
    bool confirm(const QString &address, const QString &reportLine, QString *why) override;

    RegistryStore &store() { return *m_store; }
    // The next call of this kind ("connect", "find", "reserve", "confirm") fails with why.
    void failNext(const QString &call, const QString &why) { m_failNext.insert(call, why); }
    // Every call in order: "connect", "find", "reserve <address>", "confirm <address>".
    const QStringList &calls() const { return m_calls; }

private:
    bool fails(const QString &call, const QString &detail, QString *why);

    QString m_bench;
    std::shared_ptr<RegistryStore> m_store;
    Journal *m_journal;
    QMap<QString, QString> m_failNext;
    QStringList m_calls;
};

} // namespace bt::fake
