// MAC programming with the factory's registry, on the fake: each address is recorded as sent
// right before its command and confirmed after the switch shows it; the pre-flight asks about
// the rows to come in one query; a conflict (another bench, an earlier run, an entry that
// only looks like this bench's) stops the run naming who holds the address; a registry that
// cannot be asked keeps the address unsent, and a confirmation it missed is recorded first
// at the next Esc. The folder files are written exactly as without a registry.

#include "automation/MacProgramming.h"
#include "fakes/FakeRegistry.h"
#include "fakes/MacRun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// The registry's form of row r's address.
QString entryOf(int row)
{
    return colon(address(row));
}

QByteArray reportOf(int from, int to)
{
    QByteArray out;
    for (int r = from; r < to; ++r)
        out += (serial(r) + u'\t' + address(r) + QStringLiteral("\r\n")).toLatin1();
    return out;
}

// A bench on its own folder with the list, wired to the shared store.
struct Bench {
    Bench(const QString &name, const std::shared_ptr<RegistryStore> &store, int rows,
          int counter = 0)
        : registry(name, store, &rig.journal)
    {
        rig.useRegistry(&registry);
        rig.writeFile("\\MACautro.txt", macList(rows));
        rig.writeFile("/macna.txt", QByteArray::number(counter) + "\r\n");
    }
    Rig rig;
    FakeRegistry registry;
};

QString lastBox(const Rig &rig)
{
    return rig.dialogs.shown().empty() ? QString() : rig.dialogs.shown().back().text;
}

// The identity the bench's folder holds (made at its first Esc).
QString identityOf(const Rig &rig)
{
    return QString::fromLatin1(rig.readFile("/benchterm-id.txt").trimmed());
}

TEST(FactoryRegistry, EachSwitchIsReservedBeforeItsCommandAndConfirmedAfter)
{
    auto store = std::make_shared<RegistryStore>();
    Bench a(QStringLiteral("bench-a"), store, 3);
    startRun(a.rig);
    ASSERT_TRUE(a.rig.session().mac.ctrlc) << lastBox(a.rig).toStdString();

    // The reservation is in the store before the command reaches the switch.
    a.rig.port.receive(kBanner);
    const size_t before = a.rig.port.writes().size();
    a.rig.port.receive(kPrompt);
    ASSERT_EQ(lastCommand(a.rig, before), address(0));
    ASSERT_TRUE(store->entries.contains(entryOf(0)));
    EXPECT_FALSE(store->entries[entryOf(0)].confirmedAt.isValid());
    a.rig.port.receive(QStringLiteral("m ") + address(0) + QStringLiteral("\r\nMAC address: ") +
                       entryOf(0) + QStringLiteral("\r\n"));
    for (int r = 1; r < 3; ++r)
        EXPECT_EQ(programSwitch(a.rig), address(r));

    EXPECT_EQ(
        a.registry.calls(),
        QStringList({"connect", "claim " + identityOf(a.rig), "unconfirmed", "find",
                     "reserve " + entryOf(0), "confirm " + entryOf(0), "reserve " + entryOf(1),
                     "confirm " + entryOf(1), "reserve " + entryOf(2), "confirm " + entryOf(2)}));
    for (int r = 0; r < 3; ++r) {
        const RegistryEntry &e = store->entries[entryOf(r)];
        EXPECT_EQ(e.bench, QStringLiteral("bench-a"));
        EXPECT_EQ(e.folder, a.rig.files->folder());
        EXPECT_EQ(e.row, r);
        EXPECT_EQ(e.serial, serial(r));
        EXPECT_TRUE(e.confirmedAt.isValid());
        EXPECT_EQ(e.reportLine, serial(r) + u'\t' + address(r));
    }
    // The folder's own record is what it always was.
    EXPECT_EQ(a.rig.readFile("/macna.txt"), QByteArray("3\r\n"));
    EXPECT_EQ(a.rig.readFile("/macnamac.txt"), reportOf(0, 3));
}

// A registry call may keep the handler waiting for the server's time limit: what the switch
// printed before it is on the disk when the call is made, not only when the handler returns
// (a kill in the wait loses none of it).
TEST(FactoryRegistry, TheLogsAreOnTheDiskBeforeACallWaits)
{
    auto store = std::make_shared<RegistryStore>();
    Bench a(QStringLiteral("bench-a"), store, 2);
    startRun(a.rig);
    ASSERT_TRUE(a.rig.session().mac.ctrlc) << lastBox(a.rig).toStdString();
    a.rig.port.receive(kBanner);
    // The switch log as the disk holds it (not as the program holds it) at each call.
    QMap<QString, QByteArray> atCall;
    a.registry.onCall([&](const QString &call) {
        const QDir logs(a.rig.path("/logs"));
        const QStringList names = logs.entryList(QDir::Files);
        QFile log(logs.filePath(names.value(0)));
        atCall[call] = names.size() == 1 && log.open(QIODevice::ReadOnly) ? log.readAll() : "";
    });
    a.rig.port.receive(QStringLiteral("serial number probed\r\n") + kPrompt);
    a.rig.port.receive(QStringLiteral("m ") + address(0) + QStringLiteral("\r\nMAC address: ") +
                       entryOf(0) + QStringLiteral("\r\n"));
    ASSERT_TRUE(store->entries[entryOf(0)].confirmedAt.isValid());

    EXPECT_TRUE(atCall.value("reserve").endsWith(kPrompt.toLatin1()))
        << "at the reservation the disk held: " << atCall.value("reserve").constData();
    EXPECT_TRUE(atCall.value("confirm").endsWith("MAC address: " + entryOf(0).toLatin1() + "\r\n"))
        << "at the confirmation the disk held: " << atCall.value("confirm").constData();
}

// Two benches with overlapping lists: bench B starts before A reached the shared rows, so
// its pre-flight passes; A then programs them, and B's next reservation meets A's entry.
TEST(FactoryRegistry, AConflictSendsNothingAndNamesTheBenchThatHoldsTheAddress)
{
    auto store = std::make_shared<RegistryStore>();
    Bench a(QStringLiteral("bench-a"), store, 6, 3);
    Bench b(QStringLiteral("bench-b"), store, 6, 1);
    startRun(a.rig);
    startRun(b.rig);
    ASSERT_TRUE(b.rig.session().mac.ctrlc) << lastBox(b.rig).toStdString();

    EXPECT_EQ(programSwitch(b.rig), address(1));
    EXPECT_EQ(programSwitch(b.rig), address(2));
    EXPECT_EQ(programSwitch(a.rig), address(3));
    store->now = store->now.addSecs(60);

    const size_t before = b.rig.port.writes().size();
    EXPECT_EQ(programSwitch(b.rig), QString()) << "the address went to a second switch";
    EXPECT_EQ(lastCommand(b.rig, before), QString());
    EXPECT_FALSE(b.rig.session().mac.ctrlc);
    EXPECT_FALSE(b.rig.timer2.isEnabled());
    const QString box = lastBox(b.rig);
    EXPECT_TRUE(box.contains(address(3))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("工位“bench-a”"))) << box.toStdString();
    EXPECT_TRUE(box.contains(store->entries[entryOf(3)].reservedAt.toLocalTime().toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
        << box.toStdString();
    EXPECT_EQ(b.rig.label1.caption(), box);
    // B's folder keeps its own record: row 3 was not counted.
    EXPECT_EQ(b.rig.readFile("/macna.txt"), QByteArray("3\r\n"));
    EXPECT_EQ(b.rig.readFile("/macnamac.txt"), reportOf(1, 3));
    EXPECT_EQ(store->entries[entryOf(3)].bench, QStringLiteral("bench-a"));

    // Esc again: the pre-flight now refuses the list at once.
    int key = key::Escape;
    macSwitch(b.rig.session(), key);
    EXPECT_FALSE(b.rig.session().mac.ctrlc);
    // Row 3 is the list file's line 4, in its own line and in bench A's entry.
    EXPECT_TRUE(lastBox(b.rig).contains(QStringLiteral("第 4 行  ")))
        << lastBox(b.rig).toStdString();
    EXPECT_TRUE(lastBox(b.rig).contains(QStringLiteral("MACautro.txt 第 4 行，")))
        << lastBox(b.rig).toStdString();
}

struct PreflightCase {
    const char *name;
    RegistryEntry entry; // address of row 2 (bench, folder, row, serial, confirmed set below)
    bool sameFolder;
    bool refused;
};

void PrintTo(const PreflightCase &c, std::ostream *os)
{
    *os << c.name;
}

class RegistryPreflight : public ::testing::TestWithParam<PreflightCase>
{
};

RegistryEntry entry(const char *bench, int row, bool confirmed)
{
    RegistryEntry e;
    e.address = entryOf(2);
    e.bench = QString::fromUtf8(bench);
    e.row = row;
    e.line = 40 + row; // the line of that bench's list file
    e.serial = serial(row);
    e.reservedAt = QDateTime(QDate(2026, 12, 12), QTime(8, 0), Qt::UTC);
    if (confirmed)
        e.confirmedAt = e.reservedAt.addSecs(40);
    return e;
}

// Row 2 of the list has an entry already: whoever made it, and whatever it looks like, the
// address is spent. An entry with this bench's name, folder, row and serial number is not
// this bench's (two benches made from one image share all four): only the identity says.
TEST_P(RegistryPreflight, HeldAddressesRefuseTheListInOneQuery)
{
    const PreflightCase &c = GetParam();
    auto store = std::make_shared<RegistryStore>();
    Bench a(QStringLiteral("bench-a"), store, 5);
    RegistryEntry e = c.entry;
    e.folder = c.sameFolder ? a.rig.files->folder() : QStringLiteral("/srv/other");
    store->entries.insert(e.address, e);
    startRun(a.rig);

    EXPECT_EQ(store->finds, 1);
    EXPECT_EQ(a.rig.session().mac.ctrlc, !c.refused) << lastBox(a.rig).toStdString();
    if (c.refused) {
        const QString box = lastBox(a.rig);
        // Row 2 is line 3 of this list file; the entry names the line of its own.
        EXPECT_TRUE(box.contains(QStringLiteral("第 3 行  "))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("MACautro.txt 第 %1 行").arg(e.line)))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("工位“") + e.bench + u'”')) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("注册库"))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("第 4 行"))) << box.toStdString();
        EXPECT_TRUE(a.rig.port.writes().empty());
        return;
    }
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(programSwitch(a.rig), address(r)) << "row " << r;
    EXPECT_TRUE(store->entries[entryOf(2)].confirmedAt.isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryPreflight,
    ::testing::Values(
        PreflightCase{"otherBench", entry("bench-b", 2, false), false, true},
        PreflightCase{"otherBenchSameFolderPath", entry("bench-b", 2, false), true, true},
        PreflightCase{"thisBenchConfirmed", entry("bench-a", 2, true), true, true},
        PreflightCase{"thisBenchOtherRow", entry("bench-a", 7, false), true, true},
        PreflightCase{"thisBenchOtherFolder", entry("bench-a", 2, false), false, true},
        PreflightCase{"sameNameFolderRowAndSerial", entry("bench-a", 2, false), true, true}),
    [](const ::testing::TestParamInfo<PreflightCase> &param) { return param.param.name; });

// Fail closed: a registry that cannot be reached at Esc, or is lost before a reservation,
// keeps every address unsent; once it is back, Esc goes on with the same row.
TEST(FactoryRegistry, UnreachableAtEscOrBeforeAReservationSendsNothing)
{
    auto store = std::make_shared<RegistryStore>();
    Bench a(QStringLiteral("bench-a"), store, 4);
    store->down = QStringLiteral("could not connect to server: Connection refused");
    startRun(a.rig);
    EXPECT_FALSE(a.rig.session().mac.ctrlc);
    EXPECT_TRUE(lastBox(a.rig).contains(store->down)) << lastBox(a.rig).toStdString();
    EXPECT_TRUE(lastBox(a.rig).contains(QStringLiteral("registry.test/factory")));

    store->down.clear();
    int key = key::Escape;
    macSwitch(a.rig.session(), key);
    ASSERT_TRUE(a.rig.session().mac.ctrlc) << lastBox(a.rig).toStdString();
    EXPECT_EQ(programSwitch(a.rig), address(0));

    // Lost in the middle of the run: the next switch's address is not sent.
    store->down = QStringLiteral("server closed the connection unexpectedly");
    const size_t shown = a.rig.dialogs.shown().size();
    EXPECT_EQ(programSwitch(a.rig), QString());
    EXPECT_FALSE(a.rig.session().mac.ctrlc);
    ASSERT_EQ(a.rig.dialogs.shown().size(), shown + 1);
    EXPECT_TRUE(lastBox(a.rig).contains(store->down)) << lastBox(a.rig).toStdString();
    EXPECT_TRUE(lastBox(a.rig).contains(address(1))) << lastBox(a.rig).toStdString();
    EXPECT_FALSE(store->entries.contains(entryOf(1)));
    EXPECT_EQ(a.rig.readFile("/macna.txt"), QByteArray("1\r\n"));

    // Back again: the same switch gets row 1.
    store->down.clear();
    key = key::Escape;
    macSwitch(a.rig.session(), key);
    ASSERT_TRUE(a.rig.session().mac.ctrlc) << lastBox(a.rig).toStdString();
    EXPECT_EQ(programSwitch(a.rig), address(1));
    EXPECT_EQ(a.rig.readFile("/macnamac.txt"), reportOf(0, 2));
}

// The operator is sent where the fault is: a password missing from the password file, or
// refused, or a url that cannot be used, is no matter of the network.
TEST(FactoryRegistry, ARefusalAtEscAdvisesWhatTheFailureWasAbout)
{
    struct Case {
        const char *name;
        RegistryProblem problem;
        const char *advice;
    };
    const Case cases[] = {
        {"server away", RegistryProblem::Unreachable, "请检查网络和注册库服务器"},
        {"url unusable", RegistryProblem::Configuration, "[registry] url"},
        {"password missing", RegistryProblem::PasswordMissing, "~/.pgpass"},
        {"password refused", RegistryProblem::PasswordRefused, "核对 ~/.pgpass"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<RegistryStore>();
        Bench a(QStringLiteral("bench-a"), store, 2);
        a.registry.setConnectProblem(c.problem);
        a.registry.failNext(QStringLiteral("connect"), QStringLiteral("the reason"));
        startRun(a.rig);
        EXPECT_FALSE(a.rig.session().mac.ctrlc);
        const QString box = lastBox(a.rig);
        EXPECT_TRUE(box.contains(QStringLiteral("the reason"))) << box.toStdString();
        EXPECT_TRUE(box.contains(QString::fromUtf8(c.advice))) << box.toStdString();
        EXPECT_EQ(box.contains(QStringLiteral("网络")), c.problem == RegistryProblem::Unreachable)
            << box.toStdString();
    }
}

// The switch showed its address but the registry did not take the confirmation: the folder
// records it all the same, the run stops, and the next Esc records the confirmation before
// anything else (refusing while the registry is still away).
TEST(FactoryRegistry, AMissedConfirmationLosesNothingAndIsRecordedAtTheNextEsc)
{
    auto store = std::make_shared<RegistryStore>();
    Bench a(QStringLiteral("bench-a"), store, 4);
    startRun(a.rig);
    ASSERT_TRUE(a.rig.session().mac.ctrlc);
    a.registry.failNext(QStringLiteral("confirm"), QStringLiteral("terminating connection"));
    EXPECT_EQ(programSwitch(a.rig), address(0));

    EXPECT_EQ(a.rig.readFile("/macna.txt"), QByteArray("1\r\n"));
    EXPECT_EQ(a.rig.readFile("/macnamac.txt"), reportOf(0, 1));
    EXPECT_FALSE(a.rig.session().mac.ctrlc);
    EXPECT_TRUE(lastBox(a.rig).contains(QStringLiteral("terminating connection")))
        << lastBox(a.rig).toStdString();
    EXPECT_FALSE(store->entries[entryOf(0)].confirmedAt.isValid());

    store->takeDown(QStringLiteral("connection refused"));
    int key = key::Escape;
    macSwitch(a.rig.session(), key);
    EXPECT_FALSE(a.rig.session().mac.ctrlc);
    EXPECT_TRUE(lastBox(a.rig).contains(QStringLiteral("connection refused")))
        << lastBox(a.rig).toStdString();

    store->bringUp();
    const qsizetype from = a.registry.calls().size();
    key = key::Escape;
    macSwitch(a.rig.session(), key);
    ASSERT_TRUE(a.rig.session().mac.ctrlc) << lastBox(a.rig).toStdString();
    EXPECT_EQ(a.registry.calls().mid(from),
              QStringList({"connect", "claim " + identityOf(a.rig), "unconfirmed",
                           "confirm " + entryOf(0), "find"}));
    EXPECT_TRUE(store->entries[entryOf(0)].confirmedAt.isValid());
    EXPECT_EQ(store->entries[entryOf(0)].reportLine, serial(0) + u'\t' + address(0));
    EXPECT_EQ(programSwitch(a.rig), address(1));
}

// A run that stopped after the command of a row went out (the switch never confirmed)
// leaves the send open: the next Esc on the folder shows it; skipped, its address stays
// spent (in the registry too) and the run goes on with the next row.
TEST(FactoryRegistry, AStoppedRunsSendIsShownAtTheNextEscAndNeverSentAgain)
{
    auto store = std::make_shared<RegistryStore>();
    Bench a(QStringLiteral("bench-a"), store, 3);
    startRun(a.rig);
    a.rig.port.receive(kBanner);
    a.rig.port.receive(kPrompt);
    ASSERT_TRUE(store->entries.contains(entryOf(0)));
    int key = key::Escape;
    macSwitch(a.rig.session(), key); // the operator leaves before the switch answers
    ASSERT_FALSE(a.rig.session().mac.ctrlc);

    Bench again(QStringLiteral("bench-a"), store, 3);
    again.rig.useFiles(std::make_unique<DiskFiles>(a.rig.dir.path()));
    again.rig.dialogs.answer(Answer::Yes);
    startRun(again.rig);
    ASSERT_TRUE(again.rig.session().mac.ctrlc) << lastBox(again.rig).toStdString();
    const ShownBox &asked = again.rig.dialogs.shown().front();
    EXPECT_EQ(asked.buttons, Buttons::YesNo);
    EXPECT_TRUE(asked.text.contains(address(0))) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(serial(0))) << asked.text.toStdString();
    EXPECT_TRUE(store->entries[entryOf(0)].skippedAt.isValid());
    EXPECT_FALSE(store->entries[entryOf(0)].confirmedAt.isValid());
    EXPECT_TRUE(again.rig.readFile("/macskipped.txt").contains(address(0).toLatin1()));
    EXPECT_EQ(programSwitch(again.rig), address(1));

    // Another bench with the same list is refused row 0 by its pre-flight.
    Bench other(QStringLiteral("bench-b"), store, 3);
    startRun(other.rig);
    EXPECT_FALSE(other.rig.session().mac.ctrlc);
    EXPECT_TRUE(lastBox(other.rig).contains(QStringLiteral("工位“bench-a”")))
        << lastBox(other.rig).toStdString();
}

} // namespace
