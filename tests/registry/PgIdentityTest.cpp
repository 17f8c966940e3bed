// The PostgreSQL registry's bench identities and its sent entries: one live connection per
// identity (a copy of a folder is refused, named by who holds it, until the first lets go or
// its connection dies), a bench's open entries and skipping them, and a version 1 table
// brought to the current schema with its entries kept.

#include "RegistryFixture.h"

using namespace bt;
using namespace bt::test;
using Status = ReserveResult::Status;
using namespace std::chrono_literals;

namespace
{

using RegistryIdentity = RegistryTest;

TEST_F(RegistryIdentity, OneLiveConnectionPerIdentity)
{
    auto a = claimed(QStringLiteral("bench-a"));
    auto copy = registry(QStringLiteral("bench-copy"));
    QString why;
    EXPECT_FALSE(copy->claim(QStringLiteral("id-bench-a"), QStringLiteral("/copy"), &why));
    for (const char *named : {"id-bench-a", "bench-a", "/bench/bench-a", "benchterm-id.txt"})
        EXPECT_TRUE(why.contains(QString::fromUtf8(named))) << named << ": " << why.toStdString();
    // Nothing can be sent under a refused identity.
    EXPECT_EQ(copy->reserve(reservation("00:00:00:00:00:09", "SN9", 9, "/copy")).status,
              Status::Failed);

    // The first gives it up (MAC programming went off): the copy may take it.
    a->release();
    ASSERT_TRUE(copy->claim(QStringLiteral("id-bench-a"), QStringLiteral("/copy"), &why))
        << why.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT name || ' ' || folder FROM benchterm_bench")),
              QStringLiteral("bench-copy /copy"));

    // A connection that dies lets go of it with the server: the server ends the copy's
    // session, and a. claims it.
    sql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                       " WHERE application_name = 'benchterm'"));
    ASSERT_TRUE(a->claim(QStringLiteral("id-bench-a"), QStringLiteral("/bench/bench-a"), &why))
        << why.toStdString();
    // The copy, reconnecting, finds it taken: its reservation fails with the reason.
    const ReserveResult r = copy->reserve(reservation("00:00:00:00:00:09", "SN9", 9, "/copy"));
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("id-bench-a"))) << r.error.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM benchterm_mac_address")),
              QStringLiteral("0"));
}

TEST_F(RegistryIdentity, OpenEntriesAreTheIdentitysAndSkippingKeepsThemSpent)
{
    auto a = claimed(QStringLiteral("bench-a"));
    auto b = claimed(QStringLiteral("bench-b"));
    ASSERT_EQ(a->reserve(reservation("00:00:00:00:00:01", "SN1", 1)).status, Status::Reserved);
    ASSERT_EQ(a->reserve(reservation("00:00:00:00:00:02", "SN2", 2)).status, Status::Reserved);
    ASSERT_EQ(a->reserve(reservation("00:00:00:00:00:03", "SN3", 3)).status, Status::Reserved);
    ASSERT_EQ(b->reserve(reservation("00:00:00:00:00:04", "SN4", 4, "/b")).status,
              Status::Reserved);
    QString why;
    ASSERT_TRUE(a->confirm(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("SN1"), &why));

    std::vector<RegistryEntry> open;
    ASSERT_TRUE(a->unconfirmed(&open, &why)) << why.toStdString();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].address, QStringLiteral("00:00:00:00:00:02"));
    EXPECT_EQ(open[0].attempt, reservation("00:00:00:00:00:02", "SN2", 2).attempt);
    EXPECT_EQ(open[1].address, QStringLiteral("00:00:00:00:00:03"));

    // Skipping: an open entry is marked, a confirmed or another bench's entry is not touched,
    // an absent one is nothing to do.
    for (const char *address :
         {"00:00:00:00:00:02", "00:00:00:00:00:01", "00:00:00:00:00:04", "00:00:00:00:00:77"})
        EXPECT_TRUE(a->skip(QString::fromUtf8(address), QStringLiteral("操作员跳过"), &why))
            << why.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(address || ' ' || coalesce(skip_reason, '-'),"
                                 " ',' ORDER BY address) FROM benchterm_mac_address")),
              QStringLiteral("00:00:00:00:00:01 -,00:00:00:00:00:02 操作员跳过,"
                             "00:00:00:00:00:03 -,00:00:00:00:00:04 -"));
    ASSERT_TRUE(a->unconfirmed(&open, &why));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].address, QStringLiteral("00:00:00:00:00:03"));
    // A skipped address stays taken.
    EXPECT_EQ(b->reserve(reservation("00:00:00:00:00:02", "SN2", 2, "/b")).status, Status::Held);
}

TEST_F(RegistryIdentity, AVersionOneTableIsBroughtUpToDateWithItsEntries)
{
    sql(QStringLiteral(
        "CREATE TABLE benchterm_schema_version (version integer PRIMARY KEY,"
        " applied_at timestamptz NOT NULL DEFAULT now());"
        " INSERT INTO benchterm_schema_version (version) VALUES (1);"
        " CREATE TABLE benchterm_mac_address (address macaddr PRIMARY KEY, serial text NOT NULL,"
        " bench text NOT NULL, folder text NOT NULL, list_row bigint NOT NULL,"
        " reserved_at timestamptz NOT NULL DEFAULT now(), confirmed_at timestamptz NULL,"
        " report_line text NULL);"
        " INSERT INTO benchterm_mac_address (address, serial, bench, folder, list_row)"
        " VALUES ('00:00:00:00:00:01', 'SN1', 'bench-a', '/bench/bench-a', 1)"));
    auto a = claimed(QStringLiteral("bench-a"));
    QString why;
    std::vector<RegistryEntry> found;
    ASSERT_TRUE(a->find({QStringLiteral("00:00:00:00:00:01")}, &found, &why)) << why.toStdString();
    ASSERT_EQ(found.size(), 1u);
    // An entry from before identities is nobody's: never this bench's own to send again.
    EXPECT_TRUE(found[0].benchId.isEmpty());
    EXPECT_EQ(a->reserve(reservation("00:00:00:00:00:01", "SN1", 1, "/bench/bench-a")).status,
              Status::Held);
    ASSERT_TRUE(a->unconfirmed(&found, &why));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(sql(QStringLiteral("SELECT max(version) FROM benchterm_schema_version")),
              QString::number(PgMacRegistry::kSchemaVersion));
}

} // namespace
