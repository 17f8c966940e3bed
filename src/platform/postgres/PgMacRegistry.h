#pragma once
// The factory's MAC registry on a PostgreSQL server, through libpq. Made by the program's
// start-up from the RegistryConfig when a url is configured; the MAC programming talks to it
// only through MacRegistry.
//
// - The url is the operator's libpq connection string or URI. One that carries a password is
//   refused before any server is contacted (a malformed one too): the password belongs in
//   ~/.pgpass or the file PGPASSFILE names. where() names the server without it, and no
//   message of libpq is passed on with a password of the url in it.
// - connectProblem() tells a missing or refused password from a server that cannot be
//   reached, so that the operator is sent to the password file or to the network.
// - Every call has the time limit given at construction, connecting included (connect_timeout
//   is 5 s unless the url sets another): a statement is sent and waited for without blocking,
//   and one that outlasts the limit is cancelled on the server and its connection dropped.
//   (A host name is looked up by the system before the limit applies; where name service may
//   hang, give hostaddr= or a name the hosts file knows.)
// - A lost connection is noticed when a call fails with it and is opened afresh by the next
//   call; a statement that failed because the connection was gone is sent once more on a
//   fresh connection within the same limit (reserve, confirm and find are safe to repeat: a
//   reservation whose commit was lost comes back as Held by this bench's own entry).
// - Connecting brings the schema up to date: versioned migrations, run by the first bench in
//   one transaction under an advisory lock, so benches starting together cannot race; when it
//   is current, nothing but two SELECTs run, so a role with SELECT, INSERT and UPDATE rights on
//   the tables is enough for a bench.
// - A bench's identity is claimed with a session-level advisory lock on its connection (the
//   server frees it when the connection ends, however it ends) and recorded, with the bench's
//   name, host, folder and process, in benchterm_bench, which a refused bench is shown. Every
//   new connection takes it again before anything else. (A pooler that hands one server
//   session to several clients breaks this: connect the benches to the server itself.)
// - Each new connection also reads whether the server's commits wait for a synchronous
//   standby (StandbyCheck.h); takeNotice() gives the operator's note once, and again only
//   when the answer changes (a failover to a server configured otherwise).
// - Statements take the list's text as parameters only.
// One thread: an object is used by the thread that made it.

#include "platform/MacRegistry.h"
#include "platform/RegistryConfig.h"

#include <QStringList>

#include <chrono>

struct pg_conn;

namespace bt
{

class PgMacRegistry : public MacRegistry
{
public:
    // The version the migrations bring the schema to.
    static constexpr int kSchemaVersion = 3;
    // The key of the transaction-level advisory lock that every bench takes to migrate.
    static constexpr long long kSchemaLockKey = 0x62656e6368L; // "bench"

    explicit PgMacRegistry(const RegistryConfig &config,
                           std::chrono::milliseconds timeLimit = std::chrono::seconds(10));
    ~PgMacRegistry() override;
    PgMacRegistry(const PgMacRegistry &) = delete;
    PgMacRegistry &operator=(const PgMacRegistry &) = delete;

    QString bench() const override { return m_bench; }
    QString where() const override { return m_where; }

    bool connect(QString *why) override;
    RegistryProblem connectProblem() const override { return m_problem; }
    bool claim(const QString &benchId, const QString &folder, QString *why) override;
    void release() override;
    bool find(const QStringList &addresses, std::vector<RegistryEntry> *found,
              QString *why) override;
    ReserveResult reserve(const Reservation &reservation) override;
    bool confirm(const QString &address, const QString &reportLine, QString *why) override;
    bool skip(const QString &address, const QString &reason, QString *why) override;
    bool unconfirmed(std::vector<RegistryEntry> *found, QString *why) override;
    QString takeNotice() override;

    // Statements sent to the server so far, connecting and migrating included: what tests and
    // benchmarks count round trips with.
    long long statementsSent() const { return m_statements; }

private:
    struct Reply;
    using Clock = std::chrono::steady_clock;

    bool ensureConnected(QString *why);
    bool openConnection(QString *why);
    bool ensureSchema(QString *why);
    bool migrate(QString *why);
    // Takes the claimed identity for the connection just made.
    bool takeIdentity(QString *why);
    // Reads the server's commit wait for the notice; false (with why) only when the
    // connection was lost on the way.
    bool learnStandby(QString *why);
    // Sends one statement with text parameters and waits for its result until the deadline.
    Reply run(const char *sql, const QList<QByteArray> &params = {});
    // Runs the statement on a live connection; once more on a fresh one when the connection
    // turned out lost. False (with why) when no connection could be had for it.
    bool runConnected(const char *sql, const QList<QByteArray> &params, Reply *reply, QString *why);
    bool waitForSocket(bool write, Clock::time_point until, QString *why);
    void drop();
    void startCall();

    QString m_url;
    QString m_bench;
    QString m_where;
    QString m_refusal;     // why the url cannot be used at all; empty when it can
    QStringList m_secrets; // password texts of the url, blanked out of what libpq says
    RegistryProblem m_problem = RegistryProblem::Unreachable;
    QString m_benchId; // the identity claimed, taken again by every new connection
    QString m_folder;
    std::chrono::milliseconds m_timeLimit;
    Clock::time_point m_deadline;
    pg_conn *m_conn = nullptr;
    long long m_statements = 0;
    QString m_standbyNotice; // the last notice learned; empty when commits wait for a standby
    bool m_noticeDue = false;
};

} // namespace bt
