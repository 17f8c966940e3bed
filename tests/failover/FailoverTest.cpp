// A registry failover on two real servers (tests/registry/with-two-postgres.sh starts them and
// stops them whatever happens; Unix sockets only): the bench's url names both hosts with
// target_session_attrs=read-write. While the standby is asynchronous the adapter says, once,
// that commits do not wait for it; made synchronous, it says nothing. The primary crashes
// after a reservation, the standby is promoted: the bench goes on on the new primary, which
// holds the reservation, and is told once that the promoted server's commits wait for no
// standby. What an operator is told is checked word for word where it matters.

#include "platform/postgres/PgMacRegistry.h"
#include "platform/postgres/StandbyCheck.h"
#include "support/ThrowawayPostgres.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace bt::test
{
namespace
{

const QString kDatabase = QStringLiteral("benchterm_mac");

Reservation reservation(const char *address, const char *serial, long long row)
{
    Reservation r;
    r.address = QString::fromLatin1(address);
    r.serial = QString::fromLatin1(serial);
    r.folder = QStringLiteral("/bench/a");
    r.row = row;
    r.attempt = QStringLiteral("%1#%2#%3").arg(r.folder).arg(row).arg(r.address);
    return r;
}

// Polls a query on the server until it prints the expected text.
bool waitForValue(const ThrowawayPostgres &server, const QString &sql, const QString &expected)
{
    QElapsedTimer t;
    t.start();
    QString out;
    while (t.elapsed() < 60000) {
        if (server.sql(QStringLiteral("postgres"), sql, &out) && out == expected)
            return true;
        QThread::msleep(200);
    }
    ADD_FAILURE() << sql.toStdString() << " printed " << out.toStdString() << ", not "
                  << expected.toStdString();
    return false;
}

TEST(RegistryFailover, ASynchronousStandbyKeepsTheReservationAndThePromotedServerIsNamed)
{
    const ThrowawayPostgres primary;
    const ThrowawayPostgres standby("BENCHTERM_TEST_PG2");
    ASSERT_TRUE(primary.available()) << primary.missing().toStdString();
    ASSERT_TRUE(standby.available()) << standby.missing().toStdString();
    QString why;
    ASSERT_TRUE(primary.createDatabase(kDatabase, &why)) << why.toStdString();
    ASSERT_TRUE(standby.becomeStandbyOf(primary, QStringLiteral("standby1"), &why))
        << why.toStdString();
    ASSERT_TRUE(waitForValue(primary, QStringLiteral("SELECT count(*) FROM pg_stat_replication"),
                             QStringLiteral("1")));

    RegistryConfig config;
    config.configured = true;
    config.bench = QStringLiteral("bench-a");
    config.url = QStringLiteral("host=%1,%2 port=%3,%4 dbname=%5 user=%6 "
                                "target_session_attrs=read-write")
                     .arg(primary.host(), standby.host())
                     .arg(primary.port())
                     .arg(standby.port())
                     .arg(kDatabase, primary.superuser());

    // Asynchronous: said at the first connection, once.
    {
        PgMacRegistry early(config);
        ASSERT_TRUE(early.connect(&why)) << why.toStdString();
        const QString notice = early.takeNotice();
        EXPECT_TRUE(notice.contains(QStringLiteral("提交不等待备用服务器")))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("synchronous_standby_names=空")))
            << notice.toStdString();
        EXPECT_TRUE(early.takeNotice().isEmpty()) << "said twice";
    }

    ASSERT_TRUE(primary.sql(QStringLiteral("postgres"),
                            QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = "
                                           "'standby1'"),
                            nullptr, &why))
        << why.toStdString();
    ASSERT_TRUE(primary.sql(QStringLiteral("postgres"), QStringLiteral("SELECT pg_reload_conf()"),
                            nullptr, &why))
        << why.toStdString();
    ASSERT_TRUE(waitForValue(primary, QStringLiteral("SELECT sync_state FROM pg_stat_replication"),
                             QStringLiteral("sync")));

    PgMacRegistry bench(config);
    ASSERT_TRUE(bench.connect(&why)) << why.toStdString();
    EXPECT_TRUE(bench.takeNotice().isEmpty()) << "commits wait for the standby";
    ASSERT_TRUE(bench.claim(QStringLiteral("id-a"), QStringLiteral("/bench/a"), &why))
        << why.toStdString();
    ASSERT_EQ(bench.reserve(reservation("00:1a:2b:3c:4d:01", "SN1", 0)).status,
              ReserveResult::Status::Reserved);

    // The primary goes down hard; the HA manager promotes the standby.
    ASSERT_TRUE(primary.crash(&why)) << why.toStdString();
    ASSERT_TRUE(standby.promote(&why)) << why.toStdString();
    ASSERT_TRUE(
        waitForValue(standby, QStringLiteral("SELECT pg_is_in_recovery()"), QStringLiteral("f")));

    // The next call finds the new primary by the url's second host: the reservation is
    // there, and this bench's own entry comes back as held by it.
    std::vector<RegistryEntry> found;
    ASSERT_TRUE(bench.find({QStringLiteral("00:1a:2b:3c:4d:01")}, &found, &why))
        << why.toStdString();
    ASSERT_EQ(found.size(), 1u) << "the reservation was lost in the failover";
    EXPECT_EQ(found.front().bench, QStringLiteral("bench-a"));
    PgMacRegistry other([&] {
        RegistryConfig c = config;
        c.bench = QStringLiteral("bench-b");
        return c;
    }());
    ASSERT_TRUE(other.claim(QStringLiteral("id-b"), QStringLiteral("/bench/b"), &why))
        << why.toStdString();
    const ReserveResult second = other.reserve(reservation("00:1a:2b:3c:4d:01", "SN9", 4));
    EXPECT_EQ(second.status, ReserveResult::Status::Held) << second.error.toStdString();
    EXPECT_EQ(second.holder.bench, QStringLiteral("bench-a"));
    EXPECT_EQ(other.reserve(reservation("00:1a:2b:3c:4d:02", "SN2", 1)).status,
              ReserveResult::Status::Reserved)
        << "the promoted server takes reservations";

    // The promoted server names no standby of its own: its commits wait for none, said once.
    const QString notice = bench.takeNotice();
    EXPECT_TRUE(notice.contains(QStringLiteral("提交不等待备用服务器"))) << notice.toStdString();
    EXPECT_TRUE(bench.takeNotice().isEmpty());
}

} // namespace
} // namespace bt::test

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
