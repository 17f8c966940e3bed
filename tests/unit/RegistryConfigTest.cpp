// Where the registry url and the bench name come from: [registry] of benchterm.ini, the
// environment (BENCHTERM_REGISTRY, BENCHTERM_BENCH) over it, the host name as the bench's
// default; no url, no registry.

#include "platform/RegistryConfig.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace bt;

namespace
{

// One row gives the ini file and the two environment values as input, and the url, bench and
// source the choice should return.
struct ConfigCase {
    const char *name;
    // std::nullopt leaves no file at iniPath at all, which differs from an empty file.
    std::optional<QByteArray> ini; // contents of benchterm.ini; none: no file
    const char *environmentUrl;
    const char *environmentBench;
    bool configured;
    const char *url;
    const char *bench;
    bool fromEnvironment; // the url's source is BENCHTERM_REGISTRY (else the ini file)
};

class RegistryConfigChoice : public ::testing::TestWithParam<ConfigCase>
{
};

TEST_P(RegistryConfigChoice, TakesTheUrlAndBenchThatApply)
{
    const ConfigCase &c = GetParam();
    QTemporaryDir dir;
    // Each row gets its own temporary folder, so no ini file carries over from one row to the
    // next.
    RegistryConfigInputs in;
    in.iniPath = dir.filePath(QStringLiteral("benchterm.ini"));
    if (c.ini) {
        QFile f(in.iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*c.ini);
    }
    in.environmentUrl = QString::fromUtf8(c.environmentUrl);
    in.environmentBench = QString::fromUtf8(c.environmentBench);
    // A fixed host name keeps the bench default the same on every machine.
    in.hostName = QStringLiteral("bench-pc-07");

    const RegistryConfig got = chooseRegistryConfig(in);
    EXPECT_EQ(got.configured, c.configured);
    EXPECT_EQ(got.url.toStdString(), c.url);
    EXPECT_EQ(got.bench.toStdString(), c.bench);
    // The expected source is empty when there is no registry, "BENCHTERM_REGISTRY" when the url
    // came from the environment, and the ini path otherwise.
    const QString source = !c.configured       ? QString()
                           : c.fromEnvironment ? QStringLiteral("BENCHTERM_REGISTRY")
                                               : in.iniPath;
    EXPECT_EQ(got.source.toStdString(), source.toStdString());
}

// The usual file: a url and a bench in [registry]. Several rows pair it with environment values to
// show which one wins.
const QByteArray kLine3 = "[registry]\n"
                          "url=postgresql://registry.factory/macs\n"
                          "bench=line3-bench2\n";

// The environment url beats the file's, and the bench comes from BENCHTERM_BENCH, then the file,
// then the host name. Values that are blank after trimming count as unset. An empty url means no
// registry, yet the bench is still read, as "b1" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryConfigChoice,
    ::testing::Values(
        ConfigCase{"NoFileNoEnvironment", std::nullopt, "", "", false, "", "bench-pc-07", false},
        ConfigCase{"FileWithUrlAndBench", kLine3, "", "", true,
                   "postgresql://registry.factory/macs", "line3-bench2", false},
        ConfigCase{"BenchDefaultsToHostName",
                   QByteArray("[registry]\nurl=postgresql://registry.factory/macs\n"), "", "", true,
                   "postgresql://registry.factory/macs", "bench-pc-07", false},
        // QSettings reads a value with commas as a list: a URI with two hosts stays whole.
        ConfigCase{"UriWithSeveralHosts",
                   QByteArray("[registry]\nurl=postgresql://db1:5432,db2:5432/macs"
                              "?target_session_attrs=read-write\n"),
                   "", "", true,
                   "postgresql://db1:5432,db2:5432/macs?target_session_attrs=read-write",
                   "bench-pc-07", false},
        ConfigCase{"KeywordString",
                   QByteArray("[registry]\nurl=host=/run/postgresql dbname=macs user=bench\n"), "",
                   "", true, "host=/run/postgresql dbname=macs user=bench", "bench-pc-07", false},
        ConfigCase{"QuotedValue",
                   QByteArray("[registry]\nurl=\"host=db1 dbname=macs\"\nbench=\"line 1\"\n"), "",
                   "", true, "host=db1 dbname=macs", "line 1", false},
        ConfigCase{"EnvironmentOverridesFile", kLine3, "postgresql://other/macs", "", true,
                   "postgresql://other/macs", "line3-bench2", true},
        ConfigCase{"EnvironmentWithoutFile", std::nullopt, "host=db1 dbname=macs", "", true,
                   "host=db1 dbname=macs", "bench-pc-07", true},
        ConfigCase{"EnvironmentBenchOverridesFile", kLine3, "", "bench-9", true,
                   "postgresql://registry.factory/macs", "bench-9", false},
        ConfigCase{"BlankEnvironmentIsNotSet", kLine3, "  ", " ", true,
                   "postgresql://registry.factory/macs", "line3-bench2", false},
        ConfigCase{"EmptyUrlIsNoRegistry", QByteArray("[registry]\nurl=\nbench=b1\n"), "", "",
                   false, "", "b1", false},
        ConfigCase{"OtherSectionsOnly", QByteArray("[ports]\nCOM1=/dev/ttyUSB0\n"), "", "", false,
                   "", "bench-pc-07", false},
        ConfigCase{"UrlTrimmed", QByteArray("[registry]\nurl =  postgresql://r/m  \n"), "", "",
                   true, "postgresql://r/m", "bench-pc-07", false}),
    [](const ::testing::TestParamInfo<ConfigCase> &i) { return std::string(i.param.name); });

// Unlike the rows above, this test goes through the real process environment and host name rather
// than given inputs.
TEST(RegistryConfigProcess, ReadsThisProcesssEnvironmentAndHostName)
{
    QTemporaryDir dir;
    // The file is never created, so after the first unset there is no url from anywhere.
    const QString ini = dir.filePath(QStringLiteral("benchterm.ini"));
    // Clears any values set outside the test so the first read starts from nothing.
    qunsetenv("BENCHTERM_REGISTRY");
    qunsetenv("BENCHTERM_BENCH");
    RegistryConfig got = readRegistryConfig(ini);
    EXPECT_FALSE(got.configured);
    EXPECT_EQ(got.bench, QSysInfo::machineHostName());

    qputenv("BENCHTERM_REGISTRY", "dbname=macs");
    qputenv("BENCHTERM_BENCH", "line-2");
    got = readRegistryConfig(ini);
    // Unsets both values before checking, so no later test in the process sees them, whatever the
    // checks find.
    qunsetenv("BENCHTERM_REGISTRY");
    qunsetenv("BENCHTERM_BENCH");
    EXPECT_TRUE(got.configured);
    EXPECT_EQ(got.url, QStringLiteral("dbname=macs"));
    EXPECT_EQ(got.bench, QStringLiteral("line-2"));
    EXPECT_EQ(got.source, QStringLiteral("BENCHTERM_REGISTRY"));
}

} // namespace
