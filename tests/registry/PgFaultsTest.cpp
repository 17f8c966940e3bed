// The PostgreSQL registry when the server is not there: stopped, restarted, ending the
// session, hanging, or slow to answer a statement. Every call comes back within its time
// limit with the reason; the next call after the server is back works.

#include "RegistryFixture.h"

#include <QElapsedTimer>

#include <thread>

using namespace bt;
using namespace bt::test;
using Status = ReserveResult::Status;
using namespace std::chrono_literals;

namespace
{

using RegistryServerDown = RegistryTest;

TEST_F(RegistryServerDown, CallsFailWithTheReasonThenWorkWhenItIsBack)
{
    auto a = claimed(QStringLiteral("bench-a"), 3s);
    QString why;
    ASSERT_TRUE(a->connect(&why)) << why.toStdString();
    ASSERT_EQ(a->reserve(reservation("00:00:00:00:00:01", "SN1", 1)).status, Status::Reserved);

    ASSERT_TRUE(m_pg.stop(&why)) << why.toStdString();
    // Each call gives up well within its limit: nothing listens on the socket any more.
    const auto quickly = [](const auto &call) {
        QElapsedTimer clock;
        clock.start();
        call();
        EXPECT_LT(clock.elapsed(), 3000);
    };
    quickly([&] {
        EXPECT_FALSE(a->connect(&why));
        // libpq's own words, which name the server's socket.
        EXPECT_TRUE(why.contains(m_pg.host())) << why.toStdString();
    });
    quickly([&] {
        const ReserveResult r = a->reserve(reservation("00:00:00:00:00:02", "SN2", 2));
        EXPECT_EQ(r.status, Status::Failed);
        EXPECT_TRUE(r.error.contains(m_pg.host())) << r.error.toStdString();
    });
    std::vector<RegistryEntry> found;
    quickly([&] {
        EXPECT_FALSE(a->find({QStringLiteral("00:00:00:00:00:01")}, &found, &why));
        EXPECT_TRUE(why.contains(m_pg.host())) << why.toStdString();
    });
    quickly([&] {
        EXPECT_FALSE(a->confirm(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("l"), &why));
        EXPECT_TRUE(why.contains(m_pg.host())) << why.toStdString();
    });

    ASSERT_TRUE(m_pg.start(&why)) << why.toStdString();
    const ReserveResult back = a->reserve(reservation("00:00:00:00:00:02", "SN2", 2));
    EXPECT_EQ(back.status, Status::Reserved) << back.error.toStdString();
    ASSERT_TRUE(a->find({QStringLiteral("00:00:00:00:00:01"), QStringLiteral("00:00:00:00:00:02")},
                        &found, &why))
        << why.toStdString();
    EXPECT_EQ(found.size(), 2u);
}

struct LossCase {
    const char *name;
    bool restart; // the server restarted; else only this bench's session ended by the server
};

class RegistryConnectionLost : public RegistryTest, public ::testing::WithParamInterface<LossCase>
{
};

// The first call after the loss finds the connection gone and sends its statement again on a
// fresh one: the operator sees nothing of it.
TEST_P(RegistryConnectionLost, TheNextCallGoesThroughOnAFreshConnection)
{
    auto a = claimed(QStringLiteral("bench-a"));
    QString why;
    ASSERT_TRUE(a->connect(&why)) << why.toStdString();
    if (GetParam().restart) {
        ASSERT_TRUE(m_pg.stop(&why)) << why.toStdString();
        ASSERT_TRUE(m_pg.start(&why)) << why.toStdString();
    } else {
        EXPECT_EQ(sql(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM"
                                     " pg_stat_activity WHERE application_name = 'benchterm'")),
                  QStringLiteral("1"));
    }

    const ReserveResult r = a->reserve(reservation("00:00:00:00:00:01", "SN1", 1));
    EXPECT_EQ(r.status, Status::Reserved) << r.error.toStdString();
    EXPECT_TRUE(a->confirm(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("SN1"), &why))
        << why.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM benchterm_mac_address"
                                 " WHERE confirmed_at IS NOT NULL")),
              QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryConnectionLost,
                         ::testing::Values(LossCase{"ServerRestarted", true},
                                           LossCase{"SessionEnded", false}),
                         [](const ::testing::TestParamInfo<LossCase> &i) {
                             return std::string(i.param.name);
                         });

struct SilentCase {
    const char *name;
    const char *urlExtra; // appended to the connection string
    std::chrono::milliseconds limit;
    std::chrono::milliseconds expected; // when the call gives up
};

class RegistryServerHangs : public ::testing::TestWithParam<SilentCase>
{
};

TEST_P(RegistryServerHangs, ConnectGivesUpInTime)
{
    const SilentCase &c = GetParam();
    SilentServer silent;
    ASSERT_TRUE(silent.ok());
    RegistryConfig config;
    config.configured = true;
    config.url = QStringLiteral("host=%1 port=%2 dbname=macs %3")
                     .arg(silent.folder())
                     .arg(SilentServer::kPort)
                     .arg(QString::fromUtf8(c.urlExtra));
    config.bench = QStringLiteral("bench-a");
    PgMacRegistry a(config, c.limit);

    QElapsedTimer clock;
    clock.start();
    QString why;
    EXPECT_FALSE(a.connect(&why));
    const auto took = std::chrono::milliseconds(clock.elapsed());
    EXPECT_GE(took, c.expected - 100ms);
    EXPECT_LE(took, c.expected + 1500ms);
    EXPECT_TRUE(why.contains(QStringLiteral("没有回答"))) << why.toStdString();
    EXPECT_TRUE(why.contains(silent.folder())) << why.toStdString();
    EXPECT_EQ(silent.takeConnections(), 1); // it did get there
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryServerHangs,
    ::testing::Values(SilentCase{"TimeLimit", "", 1000ms, 1000ms},
                      SilentCase{"DefaultConnectTimeout", "", 10000ms, 5000ms},
                      SilentCase{"ConnectTimeoutOfTheUrl", "connect_timeout=2", 10000ms, 2000ms}),
    [](const ::testing::TestParamInfo<SilentCase> &i) { return std::string(i.param.name); });

using RegistrySlowStatement = RegistryTest;

// Another session holds the address in a transaction it does not end: the reservation waits
// for it on the server. The call gives up at its limit, and the server stops the statement,
// so it does not take the address once the other session lets go.
TEST_F(RegistrySlowStatement, IsCancelledAtTheTimeLimit)
{
    auto a = claimed(QStringLiteral("bench-a"), 1s);
    QString why;
    ASSERT_TRUE(a->connect(&why)) << why.toStdString();
    PgSession other(m_pg.url(m_db));
    ASSERT_TRUE(other.exec("BEGIN"));
    ASSERT_TRUE(other.exec("INSERT INTO benchterm_mac_address (address, serial, bench, folder,"
                           " list_row) VALUES ('00:00:00:00:00:01', 'SN9', 'bench-b', '/b', 9)",
                           &why))
        << why.toStdString();

    QElapsedTimer clock;
    clock.start();
    const ReserveResult r = a->reserve(reservation("00:00:00:00:00:01", "SN1", 1));
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("没有回答"))) << r.error.toStdString();
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LE(clock.elapsed(), 2500);

    PgSession watcher(m_pg.url(m_db));
    QString waiting;
    for (int i = 0; i < 250; ++i) {
        waiting = watcher.value("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type ="
                                " 'Lock' AND application_name = 'benchterm'");
        if (waiting == QLatin1String("0"))
            break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(waiting, QStringLiteral("0"));
    ASSERT_TRUE(other.exec("ROLLBACK"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM benchterm_mac_address")),
              QStringLiteral("0"));

    const ReserveResult again = a->reserve(reservation("00:00:00:00:00:01", "SN1", 1));
    EXPECT_EQ(again.status, Status::Reserved) << again.error.toStdString();
}

} // namespace
