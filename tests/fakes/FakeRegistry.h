#pragma once
// A recording fake of the factory's MAC registry. Several fakes (benches) may share one
// store, as benches share one database; the store can be taken down (every call fails with
// the given reason until it is up again, and every connection is lost, so identities are
// claimed again) or made to fail the next call of one kind. A reservation may be made to
// commit and still fail (its answer lost), as a server does when the connection breaks
// after the commit.

#include "Journal.h"
#include "platform/MacRegistry.h"

#include <QMap>

#include <functional>
#include <memory>

namespace bt::fake
{

struct RegistryStore {
    QMap<QString, RegistryEntry> entries; // by address
    QString down;                         // non-empty: unreachable, for this reason
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0), Qt::UTC);
    int finds = 0; // queries the pre-flight made
    // Live claims of identities: the identity and the connection that holds it.
    QMap<QString, const void *> claims;
    long long connectionEpoch = 0; // counts the times every connection was lost
    // Takes the store down: every connection is lost with it.
    void takeDown(const QString &why)
    {
        down = why;
        claims.clear();
        ++connectionEpoch;
    }
    void bringUp() { down.clear(); }
};

class FakeRegistry final : public MacRegistry
{
public:
    FakeRegistry(QString bench, std::shared_ptr<RegistryStore> store, Journal *journal = nullptr)
        : m_bench(std::move(bench)), m_store(std::move(store)), m_journal(journal)
    {
    }
    ~FakeRegistry() override { release(); }

    QString bench() const override { return m_bench; }
    QString where() const override { return QStringLiteral("registry.test/factory"); }
    bool connect(QString *why) override;
    RegistryProblem connectProblem() const override { return m_connectProblem; }
    bool claim(const QString &benchId, const QString &folder, QString *why) override;
    void release() override;
    bool find(const QStringList &addresses, std::vector<RegistryEntry> *found,
              QString *why) override;
    ReserveResult reserve(const Reservation &reservation) override;
    bool confirm(const QString &address, const QString &reportLine, QString *why) override;
    bool skip(const QString &address, const QString &reason, QString *why) override;
    bool unconfirmed(std::vector<RegistryEntry> *found, QString *why) override;

    RegistryStore &store() { return *m_store; }
    // The next call of this kind ("connect", "claim", "find", "reserve", "confirm", "skip",
    // "unconfirmed") fails with why.
    void failNext(const QString &call, const QString &why) { m_failNext.insert(call, why); }
    // What a failed connect says it was (a server away unless a test says otherwise).
    void setConnectProblem(RegistryProblem p) { m_connectProblem = p; }
    // The next reservation commits, then fails as if its answer was lost.
    void loseNextReserveAnswer() { m_loseReserveAnswer = true; }
    // Runs at every call before it is answered (a test's clock for a slow server).
    void onCall(std::function<void(const QString &call)> f) { m_onCall = std::move(f); }
    // Every call in order: "connect", "find", "reserve <address>", "confirm <address>".
    const QStringList &calls() const { return m_calls; }
    QString benchId() const { return m_benchId; }

private:
    bool fails(const QString &call, const QString &detail, QString *why);
    // The claim of this connection, taken again after the store lost every connection.
    bool holdsIdentity(QString *why);

    QString m_bench;
    std::shared_ptr<RegistryStore> m_store;
    Journal *m_journal;
    QMap<QString, QString> m_failNext;
    RegistryProblem m_connectProblem = RegistryProblem::Unreachable;
    QStringList m_calls;
    QString m_benchId;
    QString m_folder;
    long long m_epoch = -1; // the store's connection epoch when this fake claimed
    bool m_loseReserveAnswer = false;
    std::function<void(const QString &)> m_onCall;
};

} // namespace bt::fake
