// Who the registry connects as: never with a password written in the configuration (libpq's
// password file instead), and as a role with no more than SELECT, INSERT and UPDATE rights
// once the schema exists.

#include "RegistryFixture.h"

#include <QFile>

#include <cstdlib>
#include <optional>
#include <thread>

using namespace bt;
using namespace bt::test;
using Status = ReserveResult::Status;
using namespace std::chrono_literals;

namespace
{

struct PasswordCase {
    const char *name;
    const char *url; // {host}: a socket folder where nothing answers; {uri-host}: the same
                     // percent-encoded, as a URI's host
};

class RegistryPasswordInUrl : public ::testing::TestWithParam<PasswordCase>
{
};

TEST_P(RegistryPasswordInUrl, IsRefusedBeforeAnyServerIsContacted)
{
    SilentServer silent;
    ASSERT_TRUE(silent.ok());
    const QString folder = silent.folder();
    RegistryConfig config;
    config.configured = true;
    config.url = QString::fromUtf8(GetParam().url)
                     .replace(QLatin1String("{uri-host}"),
                              QString(folder).replace(u'/', QLatin1String("%2F")))
                     .replace(QLatin1String("{host}"), folder);
    config.bench = QStringLiteral("bench-a");
    config.source = QStringLiteral("/bench/benchterm.ini");
    PgMacRegistry a(config, 1s);

    QString why;
    EXPECT_FALSE(a.connect(&why));
    EXPECT_TRUE(why.contains(QStringLiteral("~/.pgpass"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("PGPASSFILE"))) << why.toStdString();
    EXPECT_TRUE(why.contains(config.source)) << why.toStdString();
    EXPECT_FALSE(why.contains(QStringLiteral("s3cret"))) << why.toStdString();
    EXPECT_FALSE(a.where().contains(QStringLiteral("s3cret"))) << a.where().toStdString();
    EXPECT_EQ(a.connectProblem(), RegistryProblem::Configuration);
    // A well-formed url names its server; a malformed one is named as such.
    EXPECT_TRUE(a.where().contains(QStringLiteral("dbname=macs")) ||
                a.where() == QStringLiteral("（无法解析的连接串）"))
        << a.where().toStdString();

    const ReserveResult r = a.reserve(reservation("00:00:00:00:00:01", "SN1", 1));
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.error, why);
    std::vector<RegistryEntry> found;
    EXPECT_FALSE(a.find({QStringLiteral("00:00:00:00:00:01")}, &found, &why));
    EXPECT_EQ(silent.takeConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryPasswordInUrl,
    ::testing::Values(
        PasswordCase{"UriUserInfo", "postgresql://bench:s3cret@{uri-host}:5432/macs"},
        PasswordCase{"UriParameter", "postgresql:///macs?host={host}&port=5432&password=s3cret"},
        PasswordCase{"KeywordString",
                     "host={host} port=5432 dbname=macs user=bench password=s3cret"},
        PasswordCase{"KeywordStringQuoted",
                     "host='{host}' dbname = 'macs' password = 's3cret with blanks'"},
        // Malformed: libpq's own message would quote the password.
        PasswordCase{"UriUserInfoBadEscape", "postgresql://bench:s3cret%zz@{uri-host}:5432/macs"},
        PasswordCase{"UriParameterBadEscape",
                     "postgresql:///macs?host={uri-host}&password=s3cret%zz"},
        PasswordCase{"KeywordStringUnterminated", "host={host} dbname=macs password='s3cret"}),
    [](const ::testing::TestParamInfo<PasswordCase> &i) { return std::string(i.param.name); });

using RegistryAccess = RegistryTest;

// The operator's password file, as the README tells: the role needs a password (scram), the
// url has none, libpq finds it in the file PGPASSFILE names.
TEST_F(RegistryAccess, PasswordComesFromThePasswordFile)
{
    const QString role = QStringLiteral("bench_pw");
    const QString password = QStringLiteral("pw:7f\\3a");
    sql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw:7f\\3a';"
                       " GRANT CREATE ON SCHEMA public TO %1")
            .arg(role));
    QString why;
    ASSERT_TRUE(
        m_pg.prependHbaRule(QStringLiteral("local %1 %2 scram-sha-256").arg(m_db, role), &why))
        << why.toStdString();

    QTemporaryDir dir;
    const QString passFile = dir.filePath(QStringLiteral("pgpass"));
    const auto writePassFile = [&](const QString &pw) {
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // host:port:database:user:password, ':' and '\' escaped.
        QString escaped = pw;
        escaped.replace(u'\\', QLatin1String("\\\\")).replace(u':', QLatin1String("\\:"));
        f.write(QStringLiteral("%1:%2:%3:%4:%5\n")
                    .arg(m_pg.host())
                    .arg(m_pg.port())
                    .arg(m_db, role, escaped)
                    .toUtf8());
    };
    ::setenv("PGPASSFILE", passFile.toLocal8Bit().constData(), 1);

    // The reload is asynchronous: wait until the server asks the role for its password.
    bool asks = false;
    for (int i = 0; i < 250 && !asks; ++i) {
        asks = !PgSession(m_pg.url(m_db, role)).ok();
        if (!asks)
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(asks);

    struct Case {
        const char *name;
        std::optional<QString> filePassword; // none: no file
        bool connects;
        const char *reason;
        RegistryProblem problem;
    };
    const Case cases[] = {
        {"no password file", std::nullopt, false, "没有找到这个服务器的密码",
         RegistryProblem::PasswordMissing},
        {"a wrong password", QStringLiteral("wrong"), false, "password authentication failed",
         RegistryProblem::PasswordRefused},
        {"the role's password", password, true, "", RegistryProblem::Unreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(passFile);
        if (c.filePassword)
            writePassFile(*c.filePassword);
        auto a = registry(QStringLiteral("bench-a"), 10s, role);
        ASSERT_FALSE(a->where().contains(QStringLiteral("7f")));
        const bool connected = a->connect(&why);
        EXPECT_EQ(connected, c.connects) << why.toStdString();
        if (!c.connects) {
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
            EXPECT_EQ(a->connectProblem(), c.problem) << why.toStdString();
            EXPECT_FALSE(why.contains(QStringLiteral("7f"))) << why.toStdString();
            continue;
        }
        ASSERT_TRUE(a->claim(QStringLiteral("id-a"), QStringLiteral("/bench/a"), &why))
            << why.toStdString();
        const ReserveResult r = a->reserve(reservation("00:00:00:00:00:01", "SN1", 1));
        EXPECT_EQ(r.status, Status::Reserved) << r.error.toStdString();
    }
    ::unsetenv("PGPASSFILE");
    EXPECT_EQ(sql(QStringLiteral("SELECT tableowner FROM pg_tables"
                                 " WHERE tablename = 'benchterm_mac_address'")),
              role);
}

// Once the owner has made the schema, a bench whose role may only read, insert and update
// works: connecting runs no DDL. The same role cannot make the schema itself, which shows its
// rights really are that narrow.
TEST_F(RegistryAccess, ARoleWithoutDdlRightsWorksOnceTheSchemaExists)
{
    QString why;
    ASSERT_TRUE(registry(QStringLiteral("owner"))->connect(&why)) << why.toStdString();
    sql(QStringLiteral("CREATE ROLE bench_dml LOGIN;"
                       " GRANT SELECT, INSERT, UPDATE ON benchterm_mac_address,"
                       " benchterm_schema_version, benchterm_bench TO bench_dml"));

    auto bench = registry(QStringLiteral("bench-a"), 10s, QStringLiteral("bench_dml"));
    ASSERT_TRUE(bench->connect(&why)) << why.toStdString();
    ASSERT_TRUE(bench->claim(QStringLiteral("id-a"), QStringLiteral("/bench/a"), &why))
        << why.toStdString();
    const ReserveResult r = bench->reserve(reservation("00:00:00:00:00:01", "SN1", 1));
    EXPECT_EQ(r.status, Status::Reserved) << r.error.toStdString();
    EXPECT_TRUE(bench->confirm(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("SN1"), &why))
        << why.toStdString();
    std::vector<RegistryEntry> found;
    EXPECT_TRUE(bench->find({QStringLiteral("00:00:00:00:00:01")}, &found, &why))
        << why.toStdString();
    EXPECT_EQ(found.size(), 1u);
    // Skipping and the bench's open entries need no more rights either.
    EXPECT_TRUE(bench->skip(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("x"), &why))
        << why.toStdString();
    EXPECT_TRUE(bench->unconfirmed(&found, &why)) << why.toStdString();

    const QString fresh = m_db.left(55) + QStringLiteral("_fresh");
    ASSERT_TRUE(m_pg.createDatabase(fresh, &why)) << why.toStdString();
    RegistryConfig c = config(QStringLiteral("bench-a"), QStringLiteral("bench_dml"));
    c.url = m_pg.url(fresh, QStringLiteral("bench_dml"));
    PgMacRegistry onFresh(c);
    EXPECT_FALSE(onFresh.connect(&why));
    EXPECT_TRUE(why.contains(QStringLiteral("permission denied"))) << why.toStdString();
}

} // namespace
