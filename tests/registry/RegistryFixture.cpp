/*
 * Provides what the registry tests share. SilentServer binds a listening Unix socket in a
 * temporary folder under the name a PostgreSQL client looks for, and never speaks on it. PgSession
 * runs one statement at a time over a libpq connection and returns the first value or the error
 * text. RegistryTest creates a fresh database named after each test in SetUp, then builds configs,
 * registries and claimed registries that point at it. reservation() builds a Reservation whose
 * attempt is derived from its folder, row and address.
 */
#include "RegistryFixture.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace bt::test
{

SilentServer::SilentServer()
{
    // The socket file takes the name libpq uses for a server's socket in a directory,
    // .s.PGSQL.<port>, so a client given folder() and kPort connects here.
    const QByteArray path = m_dir.filePath(QStringLiteral(".s.PGSQL.%1").arg(kPort)).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zero-initialised sun_path must keep a terminating zero, so a path of sizeof sun_path
    // bytes or more leaves m_fd at -1 and ok() false.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Non-blocking, so takeConnections() stops when no connection is waiting instead of blocking
    // on accept.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    // A failed bind or listen closes the socket and resets m_fd, so ok() reports the failure and
    // the destructor closes nothing twice.
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 16) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SilentServer::~SilentServer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int SilentServer::takeConnections()
{
    int n = 0;
    // accept4 returns -1 once the non-blocking backlog is empty (or on any error), which ends the
    // loop. Each accepted socket is closed at once, unanswered.
    for (int c; (c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++n)
        ::close(c);
    return n;
}

QString PgSession::value(const char *sql, QString *why)
{
    PGresult *r = PQexec(m_conn, sql);
    const ExecStatusType status = PQresultStatus(r);
    QString out;
    // COMMAND_OK counts as success with no rows, so out stays empty; any other status leaves out
    // empty and fills *why.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        if (why)
            *why = QString::fromUtf8(PQresultErrorMessage(r));
    } else if (PQntuples(r) > 0) {
        // Only row 0, column 0 is read. With several statements in sql, PQexec returns the last
        // one's result.
        out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    }
    PQclear(r);
    return out;
}

bool PgSession::exec(const char *sql, QString *why)
{
    QString error;
    value(sql, &error);
    if (why)
        *why = error;
    // Success means value() left no error text.
    return error.isEmpty();
}

void RegistryTest::SetUp()
{
    ASSERT_TRUE(m_pg.available()) << "run under scripts/with-postgres.sh; not set: "
                                  << m_pg.missing().toStdString();
    // A database per test, named after it (PostgreSQL folds and limits names: keep to that).
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name =
        QStringLiteral("t_%1_%2")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()))
            .toLower();
    // Every character that is not a letter or digit becomes '_'. Example: suite Registry, test
    // Claim.Twice gives t_registry_claim_twice.
    for (QChar &c : name) {
        if (!c.isLetterOrNumber())
            c = u'_';
    }
    // At most 63 bytes; a longer name keeps a digest of the whole, so that it stays unique.
    if (name.size() > 63)
        name =
            name.left(50) + u'_' +
            QString::fromLatin1(
                QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    // Example: a 70-character name keeps its first 50 characters, then '_' and 12 hex digits of
    // its SHA-1, 63 in all.
    m_db = name;
    QString why;
    // ASSERT in SetUp stops the test before its body when the database cannot be created.
    ASSERT_TRUE(m_pg.createDatabase(m_db, &why)) << why.toStdString();
}

RegistryConfig RegistryTest::config(const QString &bench, const QString &user) const
{
    RegistryConfig c;
    c.configured = true;
    c.url = m_pg.url(m_db, user);
    c.bench = bench;
    c.source = QStringLiteral("BENCHTERM_REGISTRY");
    return c;
}

std::unique_ptr<PgMacRegistry> RegistryTest::registry(const QString &bench,
                                                      std::chrono::milliseconds limit,
                                                      const QString &user) const
{
    return std::make_unique<PgMacRegistry>(config(bench, user), limit);
}

std::unique_ptr<PgMacRegistry> RegistryTest::claimed(const QString &bench,
                                                     std::chrono::milliseconds limit,
                                                     const QString &user) const
{
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value. The registry is returned even when claim failed.
    auto r = registry(bench, limit, user);
    QString why;
    EXPECT_TRUE(r->claim(QStringLiteral("id-") + bench, QStringLiteral("/bench/") + bench, &why))
        << why.toStdString();
    return r;
}

QString RegistryTest::sql(const QString &statements) const
{
    QString out;
    QString why;
    EXPECT_TRUE(m_pg.sql(m_db, statements, &out, &why)) << why.toStdString();
    return out;
}

Reservation reservation(const char *address, const char *serial, long long row, const char *folder)
{
    Reservation r;
    r.address = QString::fromUtf8(address);
    r.serial = QString::fromUtf8(serial);
    r.folder = QString::fromUtf8(folder);
    r.row = row;
    // Example: folder "/bench/a", row 5, address A gives "/bench/a#5#A", so the same arguments
    // always yield the same attempt.
    r.attempt = QStringLiteral("%1#%2#%3").arg(r.folder).arg(row).arg(r.address);
    return r;
}

} // namespace bt::test
