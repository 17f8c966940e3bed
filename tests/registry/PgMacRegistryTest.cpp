// The PostgreSQL registry against a real server: the schema and its migration, reserving,
// confirming and finding addresses, and the list's text kept as it is.

#include "RegistryFixture.h"

#include <QDateTime>

#include <atomic>
#include <thread>

using namespace bt;
using namespace bt::test;
using Status = ReserveResult::Status;

namespace
{

using RegistrySchema = RegistryTest;

// A first connect on an empty database builds the whole schema, and a later connect, from another
// bench or from the same one again, runs no DDL at all.
TEST_F(RegistrySchema, IsCreatedOnceAndLeftAloneWhenCurrent)
{
    auto a = registry(QStringLiteral("bench-a"));
    QString why;
    ASSERT_TRUE(a->connect(&why)) << why.toStdString();
    // A fresh database passes through every migration step, so each version from 1 to 3 gets its
    // own row, in order.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(version::text, ',' ORDER BY version) FROM "
                                 "benchterm_schema_version")),
              QStringLiteral("1,2,3"));
    // The eight columns up to report_line are the version-1 table's; every column added after it
    // allows null, since rows kept from a version-1 table have no value for them.
    EXPECT_EQ(sql(QStringLiteral(
                  "SELECT string_agg(column_name || ' ' || data_type || ' ' || is_nullable, ','"
                  " ORDER BY ordinal_position) FROM information_schema.columns"
                  " WHERE table_name = 'benchterm_mac_address'")),
              QStringLiteral("address macaddr NO,serial text NO,bench text NO,folder text NO,"
                             "list_row bigint NO,reserved_at timestamp with time zone NO,"
                             "confirmed_at timestamp with time zone YES,report_line text YES,"
                             "bench_id text YES,attempt text YES,list_id text YES,"
                             "skipped_at timestamp with time zone YES,skip_reason text YES,"
                             "list_line bigint YES"));
    // contype 'p' selects the primary key: the address alone is the key, so the whole table holds
    // one entry per address, whatever the bench.
    EXPECT_EQ(
        sql(QStringLiteral("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE"
                           " conrelid = 'benchterm_mac_address'::regclass AND contype = 'p'")),
        QStringLiteral("PRIMARY KEY (address)"));

    // From here on, every DDL statement in the database is noted.
    sql(QStringLiteral("CREATE TABLE ddl_seen (tag text)"));
    // The function and the event trigger below record the command tag of each DDL statement that
    // starts after the trigger exists, so ddl_seen stays empty unless something alters the schema.
    sql(QStringLiteral("CREATE FUNCTION note_ddl() RETURNS event_trigger LANGUAGE plpgsql AS"
                       " $$ BEGIN INSERT INTO ddl_seen VALUES (tg_tag); END $$"));
    sql(QStringLiteral("CREATE EVENT TRIGGER note_ddl ON ddl_command_start"
                       " EXECUTE FUNCTION note_ddl()"));

    auto b = registry(QStringLiteral("bench-b"));
    ASSERT_TRUE(b->connect(&why)) << why.toStdString();
    ASSERT_TRUE(a->connect(&why)) << why.toStdString(); // again, on its kept connection
    // Zero tags means neither bench-b's first connect nor a's second one issued DDL once the
    // schema was current.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM ddl_seen")), QStringLiteral("0"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM benchterm_schema_version")),
              QString::number(PgMacRegistry::kSchemaVersion));

    // Control: a DDL statement run on purpose does appear, so the empty count above cannot come
    // from a trigger that never fires.
    sql(QStringLiteral("CREATE TABLE noted (x int)")); // the trigger does note DDL
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(tag, ',') FROM ddl_seen")),
              QStringLiteral("CREATE TABLE"));
}

// Two benches connecting at the same moment must not both migrate: the advisory lock serialises
// them, and the later one must find the schema already current.
TEST_F(RegistrySchema, BenchesStartingTogetherMigrateOnce)
{
    // The test takes the migration lock first, so that both benches are sure to be waiting
    // for it at the same time when it lets go.
    PgSession holder(m_pg.url(m_db));
    ASSERT_TRUE(holder.ok()) << holder.error().toStdString();
    ASSERT_TRUE(holder.exec("BEGIN"));
    // pg_advisory_xact_lock holds the lock until the holder's transaction ends, which is the
    // COMMIT further down.
    const QByteArray lock =
        "SELECT pg_advisory_xact_lock(" + QByteArray::number(PgMacRegistry::kSchemaLockKey) + ")";
    ASSERT_TRUE(holder.exec(lock.constData()));

    auto a = registry(QStringLiteral("bench-a"));
    auto b = registry(QStringLiteral("bench-b"));
    std::atomic<bool> okA = false;
    std::atomic<bool> okB = false;
    QString whyA;
    QString whyB;
    // Each connect runs on its own thread because each one blocks on the held lock.
    std::thread ta([&] { okA = a->connect(&whyA); });
    std::thread tb([&] { okB = b->connect(&whyB); });

    PgSession watcher(m_pg.url(m_db));
    QString waiting;
    // Polls every 20 ms for at most 500 rounds, about 10 s, until pg_locks shows two advisory
    // requests not granted, meaning both benches are waiting.
    for (int i = 0; i < 500 && waiting != QLatin1String("2"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        waiting = watcher.value("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"
                                " AND NOT granted");
    }
    EXPECT_EQ(waiting, QStringLiteral("2"));
    // The commit releases the lock: one bench takes it and migrates, and the other gets it
    // afterwards.
    holder.exec("COMMIT");
    ta.join();
    tb.join();

    EXPECT_TRUE(okA) << whyA.toStdString();
    EXPECT_TRUE(okB) << whyB.toStdString();
    // Each version is listed once, so the second bench found the schema current and did not run
    // the steps again.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(version::text, ',' ORDER BY version) FROM "
                                 "benchterm_schema_version")),
              QStringLiteral("1,2,3"));
    // Claiming and reserving on the bench that waited proves the schema it found is complete and
    // usable.
    ASSERT_TRUE(b->claim(QStringLiteral("id-b"), QStringLiteral("/b"), &whyB))
        << whyB.toStdString();
    EXPECT_EQ(b->reserve(reservation("00:1a:2b:3c:4d:01", "SN1", 0)).status, Status::Reserved);
}

using RegistryReserve = RegistryTest;

TEST_F(RegistryReserve, NewAddressThenHeldByItsFirstBench)
{
    auto a = claimed(QStringLiteral("bench-a"));
    auto b = claimed(QStringLiteral("bench-b"));
    // The 2 s margin on each side allows for clock difference between the test process and the
    // server that stamps reserved_at.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    const ReserveResult first = a->reserve(reservation("00:1a:2b:3c:4d:5e", "SN001", 7, "/a"));
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);
    ASSERT_EQ(first.status, Status::Reserved) << first.error.toStdString();
    EXPECT_EQ(first.holder.address, QStringLiteral("00:1a:2b:3c:4d:5e"));
    EXPECT_EQ(first.holder.serial, QStringLiteral("SN001"));
    EXPECT_EQ(first.holder.bench, QStringLiteral("bench-a"));
    EXPECT_EQ(first.holder.folder, QStringLiteral("/a"));
    EXPECT_EQ(first.holder.row, 7);
    EXPECT_TRUE(first.holder.reservedAt >= before && first.holder.reservedAt <= after)
        << first.holder.reservedAt.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_TRUE(first.holder.confirmedAt.isNull());

    struct Again {
        const char *name;
        PgMacRegistry *registry;
        Reservation reservation;
    };
    const Again tries[] = {
        {"another bench, another folder and row", b.get(),
         reservation("00:1a:2b:3c:4d:5e", "SN900", 3, "/b")},
        // What a retry does after the first commit's answer was lost.
        {"the same bench, folder and row again", a.get(),
         reservation("00:1a:2b:3c:4d:5e", "SN001", 7, "/a")},
    };
    // Both a rival bench and a's own retry get Held with the first entry unchanged; the entry is
    // never rewritten.
    for (const Again &t : tries) {
        SCOPED_TRACE(t.name);
        const ReserveResult again = t.registry->reserve(t.reservation);
        ASSERT_EQ(again.status, Status::Held) << again.error.toStdString();
        // Only the very send that made the entry finds its own name in it.
        EXPECT_EQ(again.holder.attempt == t.reservation.attempt, t.registry == a.get());
        EXPECT_EQ(again.holder.benchId, QStringLiteral("id-bench-a"));
        EXPECT_EQ(again.holder.bench, QStringLiteral("bench-a"));
        EXPECT_EQ(again.holder.folder, QStringLiteral("/a"));
        EXPECT_EQ(again.holder.row, 7);
        EXPECT_EQ(again.holder.serial, QStringLiteral("SN001"));
        // An unchanged reservedAt shows the second reserve did not update the row.
        EXPECT_EQ(again.holder.reservedAt, first.holder.reservedAt);
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM benchterm_mac_address")),
              QStringLiteral("1"));
}

TEST_F(RegistryReserve, ABadAddressFailsWithTheServersReason)
{
    auto a = claimed(QStringLiteral("bench-a"));
    // Five octets cannot be cast to macaddr, so the server's error text, which names the type, is
    // passed through.
    const ReserveResult r = a->reserve(reservation("00:1a:2b:3c:4d", "SN1", 0));
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("macaddr"))) << r.error.toStdString();
}

using RegistryConfirm = RegistryTest;

// Confirming sets confirmed_at only once, but replaces the report line every time.
TEST_F(RegistryConfirm, SetsTheTimeAndLineAndKeepsTheFirstTime)
{
    auto a = claimed(QStringLiteral("bench-a"));
    const QString address = QStringLiteral("00:1a:2b:3c:4d:5e");
    const ReserveResult r = a->reserve(reservation("00:1a:2b:3c:4d:5e", "SN001", 7));
    ASSERT_EQ(r.status, Status::Reserved) << r.error.toStdString();

    QString why;
    std::vector<RegistryEntry> found;
    ASSERT_TRUE(a->confirm(address, QStringLiteral("SN001\t00:1a:2b:3c:4d:5e"), &why))
        << why.toStdString();
    ASSERT_TRUE(a->find({address}, &found, &why)) << why.toStdString();
    ASSERT_EQ(found.size(), 1u);
    const QDateTime confirmed = found[0].confirmedAt;
    EXPECT_TRUE(confirmed.isValid());
    EXPECT_GE(confirmed, r.holder.reservedAt);
    EXPECT_LE(confirmed, QDateTime::currentDateTimeUtc().addSecs(2));
    EXPECT_EQ(found[0].reportLine, QStringLiteral("SN001\t00:1a:2b:3c:4d:5e"));

    // The 30 ms pause makes a rewritten confirmed_at differ measurably from the first one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(a->confirm(address, QStringLiteral("SN001\t00:1a:2b:3c:4d:5e again"), &why))
        << why.toStdString();
    ASSERT_TRUE(a->find({address}, &found, &why)) << why.toStdString();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].confirmedAt, confirmed);
    EXPECT_EQ(found[0].reportLine, QStringLiteral("SN001\t00:1a:2b:3c:4d:5e again"));
}

TEST_F(RegistryConfirm, OnlyThisBenchsOwnEntry)
{
    auto a = claimed(QStringLiteral("bench-a"));
    auto b = claimed(QStringLiteral("bench-b"));
    ASSERT_EQ(a->reserve(reservation("00:1a:2b:3c:4d:5e", "SN001", 7)).status, Status::Reserved);
    struct Case {
        const char *name;
        PgMacRegistry *registry;
        QString address;
    };
    const Case cases[] = {
        {"another bench's entry", b.get(), QStringLiteral("00:1a:2b:3c:4d:5e")},
        {"no entry at all", a.get(), QStringLiteral("00:1a:2b:3c:4d:5f")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        // Confirming refuses both another bench's entry and an address with no entry, and the
        // reason names the address and the bench.
        EXPECT_FALSE(c.registry->confirm(c.address, QStringLiteral("line"), &why));
        EXPECT_TRUE(why.contains(c.address)) << why.toStdString();
        EXPECT_TRUE(why.contains(c.registry->bench())) << why.toStdString();
    }
    // Neither refused confirm wrote a time or a line.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM benchterm_mac_address"
                                 " WHERE confirmed_at IS NOT NULL OR report_line IS NOT NULL")),
              QStringLiteral("0"));
}

using RegistryFind = RegistryTest;

// i >> 8 gives the fifth octet and i & 0xff the sixth, in lowercase hex; for example 2998 = 0x0bb6
// gives "02:00:00:00:0b:b6". It is unique only for i below 65536.
QString addressOf(int i)
{
    return QStringLiteral("02:00:00:00:%1:%2")
        .arg(i >> 8, 2, 16, QLatin1Char('0'))
        .arg(i & 0xff, 2, 16, QLatin1Char('0'));
}

// Finding 3000 addresses must cost one statement and return only the 1500 that have entries.
TEST_F(RegistryFind, ThreeThousandAddressesInOneStatement)
{
    auto a = registry(QStringLiteral("bench-a"));
    QString why;
    ASSERT_TRUE(a->connect(&why)) << why.toStdString();
    // Every even one of the 3000 is held by another bench, its row half the number.
    sql(QStringLiteral(
        "INSERT INTO benchterm_mac_address (address, serial, bench, folder, list_row)"
        " SELECT ('02' || lpad(to_hex(i), 10, '0'))::macaddr, 'SN' || i, 'bench-x',"
        " '/x', i / 2 FROM generate_series(0, 2998, 2) AS i"));
    QStringList addresses;
    for (int i = 0; i < 3000; ++i)
        addresses << addressOf(i);

    // statementsSent counts round trips to the server; a difference of one means all 3000
    // addresses went in a single statement rather than one each.
    const long long sentBefore = a->statementsSent();
    std::vector<RegistryEntry> found;
    ASSERT_TRUE(a->find(addresses, &found, &why)) << why.toStdString();
    EXPECT_EQ(a->statementsSent() - sentBefore, 1);
    ASSERT_EQ(found.size(), 1500u);
    for (const RegistryEntry &e : found) {
        // indexOf recovers i from the address, which relies on find returning addresses in the
        // same lowercase, colon-separated form that addressOf makes.
        const int i = addresses.indexOf(e.address);
        ASSERT_GE(i, 0) << e.address.toStdString();
        EXPECT_EQ(i % 2, 0) << e.address.toStdString();
        EXPECT_EQ(e.row, i / 2);
        EXPECT_EQ(e.bench, QStringLiteral("bench-x"));
        EXPECT_EQ(e.serial, QStringLiteral("SN%1").arg(i));
    }

    // An empty list succeeds and clears found.
    EXPECT_TRUE(a->find({}, &found, &why));
    EXPECT_TRUE(found.empty());
}

TEST_F(RegistryFind, AMalformedAddressFailsWholeWithTheServersReason)
{
    auto a = claimed(QStringLiteral("bench-a"));
    ASSERT_EQ(a->reserve(reservation("02:00:00:00:00:01", "SN1", 1)).status, Status::Reserved);
    std::vector<RegistryEntry> found;
    QString why;
    // Quoted whole into the array, the element reaches the server as it is.
    EXPECT_FALSE(
        a->find({QStringLiteral("02:00:00:00:00:01\",\"02:00:00:00:00:01")}, &found, &why));
    // The whole call fails and found stays empty, even though the valid address does have an
    // entry.
    EXPECT_TRUE(why.contains(QStringLiteral("macaddr"))) << why.toStdString();
    EXPECT_TRUE(found.empty());
}

using RegistryText = RegistryTest;

// Quotes, backslashes, SQL text, placeholder and array syntax, a non-ASCII path with a tab, and
// edge blanks all round-trip unchanged through reserve, confirm and find.
TEST_F(RegistryText, SerialFolderAndLineAreStoredVerbatim)
{
    const QString texts[] = {
        QStringLiteral("O'Brien''s"),
        QStringLiteral("SN\"1\\2\\\\3\""),
        QStringLiteral("x'); DROP TABLE benchterm_mac_address; --"),
        QStringLiteral("$1 $$ ${2} %s {\"a\",\"b\"} :name"),
        QStringLiteral("D:\\产线\\第三台\t交换机"),
        QStringLiteral(" leading and trailing blanks "),
    };
    auto a = claimed(QStringLiteral("bench-a"));
    int i = 0;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        Reservation r;
        r.address = addressOf(++i);
        r.serial = text;
        r.folder = text;
        r.row = i;
        r.line = i % 2 ? i + 1 : -1; // -1: the line is not known (stored as null)
        const ReserveResult reserved = a->reserve(r);
        ASSERT_EQ(reserved.status, Status::Reserved) << reserved.error.toStdString();
        QString why;
        ASSERT_TRUE(a->confirm(r.address, text, &why)) << why.toStdString();
        std::vector<RegistryEntry> found;
        ASSERT_TRUE(a->find({r.address}, &found, &why)) << why.toStdString();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].serial, text);
        EXPECT_EQ(found[0].folder, text);
        EXPECT_EQ(found[0].reportLine, text);
        EXPECT_EQ(found[0].row, r.row);
        EXPECT_EQ(found[0].line, r.line);
    }
    // Six rows remain: none of the texts, the DROP TABLE one included, ran as SQL.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM benchterm_mac_address")),
              QString::number(std::size(texts)));
}

} // namespace
