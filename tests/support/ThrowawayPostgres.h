#pragma once
// The throwaway PostgreSQL server that scripts/with-postgres.sh starts for a test program,
// read from the BENCHTERM_TEST_PG* variables the script sets. Tests make a database each
// (createDatabase), connect with url(), run administrative SQL as the superuser (sql, through
// psql), and take the server away and bring it back in the middle of a run (stop, start).
// pg_ctl runs as the user the server belongs to (runuser when the test runs as root).

#include <QString>
#include <QStringList>

namespace bt::test
{

class ThrowawayPostgres
{
public:
    // Reads the environment: prefix + HOST, PORT, USER, DATA, BIN, LOG, RUNAS (the second
    // server of tests/registry/with-two-postgres.sh has the prefix BENCHTERM_TEST_PG2).
    explicit ThrowawayPostgres(const char *prefix = "BENCHTERM_TEST_PG");

    // False when the test program was not started by scripts/with-postgres.sh; missing()
    // then names the variables that are not set.
    bool available() const { return m_missing.isEmpty(); }
    QString missing() const { return m_missing.join(u' '); }

    QString host() const { return m_host; } // the socket folder
    int port() const { return m_port; }
    QString superuser() const { return m_user; }
    QString dataFolder() const { return m_data; }
    QString logFile() const { return m_log; }

    // A libpq connection string for the database, as user (the superuser when empty).
    QString url(const QString &database, const QString &user = QString()) const;

    // Creates a database owned by the superuser. A name already taken is an error.
    bool createDatabase(const QString &name, QString *why = nullptr) const;
    // Runs SQL as the superuser in the database (psql, stops at the first error); *output
    // gets what the statements printed, unaligned, tuples only ("a|b" lines).
    bool sql(const QString &database, const QString &statements, QString *output = nullptr,
             QString *why = nullptr) const;
    // Puts a line first in pg_hba.conf and has the server reload it.
    bool prependHbaRule(const QString &line, QString *why = nullptr) const;

    // Stops the server (fast: sessions are ended) or starts it again, and waits until done.
    bool stop(QString *why = nullptr) const;
    bool start(QString *why = nullptr) const;
    bool running() const;
    // Stops the server as a crash does (immediate: no shutdown checkpoint).
    bool crash(QString *why = nullptr) const;

    // Replication between two throwaway servers. becomeStandbyOf stops this server, replaces
    // its data with a base backup of the primary (streaming from it, over its socket) and
    // starts it again on its own socket and port; promote makes it a primary.
    bool becomeStandbyOf(const ThrowawayPostgres &primary, const QString &name,
                         QString *why = nullptr) const;
    bool promote(QString *why = nullptr) const;

private:
    bool pgCtl(const QStringList &args, QString *why) const;
    // Runs a PostgreSQL program as the server's user.
    bool asServer(const QString &program, const QStringList &args, QString *why) const;

    QString m_host;
    int m_port = 0;
    QString m_user;
    QString m_data;
    QString m_bin;
    QString m_log;
    QString m_runAs;
    QStringList m_missing;
};

} // namespace bt::test
