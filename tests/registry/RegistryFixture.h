#pragma once
// What the adapter's tests share: a database of its own for each test on the throwaway server,
// registries made on it, a plain libpq session for what a test does beside the adapter
// (holding a lock, an open transaction), and QStrings printed as text.

#include "platform/postgres/PgMacRegistry.h"
#include "support/ThrowawayPostgres.h"

#include <libpq-fe.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace bt::test
{

// One libpq connection, synchronous: for the test's own statements.
class PgSession
{
public:
    explicit PgSession(const QString &url) : m_conn(PQconnectdb(url.toUtf8().constData())) {}
    ~PgSession() { PQfinish(m_conn); }
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_conn)); }
    // Runs the statement; returns the first column of the first row ("" when none), or the
    // error in *why.
    QString value(const char *sql, QString *why = nullptr);
    bool exec(const char *sql, QString *why = nullptr);

private:
    PGconn *m_conn;
};

// A Unix socket where a PostgreSQL server's would be, that takes connections and never
// answers: a server that has hung, or a network that drops everything.
class SilentServer
{
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    bool ok() const { return m_fd >= 0; }
    QString folder() const { return m_dir.path(); }
    static constexpr int kPort = 5432;
    // Takes the connections made so far and says how many there were.
    int takeConnections();

private:
    QTemporaryDir m_dir;
    int m_fd = -1;
};

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override;

    RegistryConfig config(const QString &bench, const QString &user = QString()) const;
    std::unique_ptr<PgMacRegistry>
    registry(const QString &bench, std::chrono::milliseconds limit = std::chrono::seconds(10),
             const QString &user = QString()) const;
    // A registry that has claimed the identity "id-<bench>" for the folder "/bench/<bench>";
    // fails the test when it cannot.
    std::unique_ptr<PgMacRegistry>
    claimed(const QString &bench, std::chrono::milliseconds limit = std::chrono::seconds(10),
            const QString &user = QString()) const;
    // Statements as the superuser in this test's database; fails the test on an error.
    QString sql(const QString &statements) const;

    ThrowawayPostgres m_pg;
    QString m_db; // this test's database
};

// The attempt is named after the folder, row and address: the same reservation made again is
// the same send (a retry after a lost answer).
Reservation reservation(const char *address, const char *serial, long long row,
                        const char *folder = "/bench/a");

} // namespace bt::test
