// The MAC ledger and the rules that spend an address before it is sent: what confirms a MAC
// command (only text after the command and its echo), the journal of sends as the disk holds
// it (a line cut short, sends held back, states that never go back), and the ways an
// address once reached a second switch or the report named an address its switch never
// confirmed, each replayed on the rig.

#include "state/MacLedger.h"
#include "automation/MacProgramming.h"
#include "fakes/FakeRegistry.h"
#include "fakes/Keys.h"
#include "fakes/MacRun.h"
#include "state/MacConfirmation.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// ---- What confirms a command ------------------------------------------------------------

struct WatchCase {
    const char *name;
    QString command;      // as typed, without its line end
    QStringList printed;  // what the switch prints after it, chunk by chunk
    int confirmedAtChunk; // the chunk whose text confirms it; -1: none does
};

class MacConfirmationCases : public ::testing::TestWithParam<WatchCase>
{
};

TEST_P(MacConfirmationCases, OnlyTextAfterTheEchoConfirms)
{
    const WatchCase &c = GetParam();
    MacConfirmation watch;
    const QString address = c.command.mid(2);
    watch.arm(c.command, {QString(address).replace(u'-', u':')}, {QStringLiteral("OK")},
              {QStringLiteral("BIOS BOOTING")});
    int confirmedAt = -1;
    for (int i = 0; i < c.printed.size() && confirmedAt < 0; ++i) {
        if (watch.feed(c.printed[i]) == MacConfirmation::Outcome::Confirmed)
            confirmedAt = i;
    }
    EXPECT_EQ(confirmedAt, c.confirmedAtChunk);
}

const QString kHyphen = QStringLiteral("m 00-1a-2b-3c-4d-5e");
const QString kColon = QStringLiteral("m 00:1a:2b:3c:4d:5e");

INSTANTIATE_TEST_SUITE_P(
    Cases, MacConfirmationCases,
    ::testing::Values(
        WatchCase{"hyphenEchoThenAddress",
                  kHyphen,
                  {kHyphen + "\r\n", "MAC address: 00:1a:2b:3c:4d:5e\r\n"},
                  1},
        WatchCase{"hyphenWithoutEcho", kHyphen, {"MAC address: 00:1a:2b:3c:4d:5e\r\n"}, -1},
        WatchCase{"colonEchoThenError",
                  kColon,
                  {kColon + "\r\n", "Invalid MAC address\r\n", "[Boot]: "},
                  -1},
        WatchCase{"colonEchoThenAddress",
                  kColon,
                  {kColon + "\r\n", "MAC address: 00:1a:2b:3c:4d:5e\r\n"},
                  1},
        WatchCase{"colonEchoAndAddressInOneChunk",
                  kColon,
                  {kColon + "\r\nMAC address: 00:1a:2b:3c:4d:5e\r\n"},
                  0},
        WatchCase{"colonEchoSplitOverChunks",
                  kColon,
                  {"m 00:1a:2b", ":3c:4d:5e\r\n", "stored 00:1a:2b:3c:", "4d:5e\r\n"},
                  3},
        WatchCase{"colonWithoutEchoWaits", kColon, {"00:1a:2b:3c:4d:5e\r\n"}, -1},
        WatchCase{"okAfterTheEcho", kColon, {kColon + "\r\nO", "K\r\n"}, 1},
        WatchCase{"restartBeforeTheConfirmation",
                  kHyphen,
                  {kHyphen + "\r\n", "BIOS BOOTING\r\nPOST OK\r\n", "00:1a:2b:3c:4d:5e"},
                  -1},
        WatchCase{"confirmationThenRestart", kHyphen, {kHyphen + "\r\nOK\r\nBIOS BOOTING\r\n"}, 0},
        WatchCase{"upperCaseIsNotTheAddress",
                  kHyphen,
                  {kHyphen + "\r\nMAC address: 00:1A:2B:3C:4D:5E\r\n"},
                  -1}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(MacConfirmation, AnUnarmedWatchConfirmsNothingAndKeepsLittle)
{
    using Outcome = MacConfirmation::Outcome;
    MacConfirmation watch;
    EXPECT_EQ(watch.feed(QStringLiteral("OK 00:1a:2b:3c:4d:5e")), Outcome::Waiting);
    watch.arm(kColon, {QStringLiteral("00:1a:2b:3c:4d:5e")}, {QStringLiteral("OK")}, {});
    // A switch that prints for ever before it echoes costs no memory; the echo still counts.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(watch.feed(QString(1000, u'x')), Outcome::Waiting);
    EXPECT_EQ(watch.feed(kColon), Outcome::Waiting);
    // A long line that ends in "OK" is not a line that says "OK", however it is cut.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(watch.feed(QString(97, u'x')), Outcome::Waiting);
    EXPECT_EQ(watch.feed(QStringLiteral("     OK\r\n")), Outcome::Waiting);
    EXPECT_EQ(watch.feed(QStringLiteral("OK\r\n")), Outcome::Confirmed);
    watch.disarm();
    EXPECT_EQ(watch.feed(QStringLiteral("OK")), Outcome::Waiting);
}

// ---- The journal ------------------------------------------------------------------------

struct LedgerRig {
    LedgerRig() : files(dir.path()), clock(journal), ledger(files, clock)
    {
        ledger.setNameSource([this] { return QStringLiteral("attempt-%1").arg(++names); });
    }
    QByteArray journalBytes() const
    {
        QFile f(dir.path() + QStringLiteral("/macsent.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeJournal(const QByteArray &bytes) const
    {
        QFile f(dir.path() + QStringLiteral("/macsent.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
    DiskFiles files;
    Journal journal;
    FakeClock clock;
    MacLedger ledger;
    int names = 0;
};

TEST(MacLedger, SendsKeepTheirStateAcrossALoadAndACutLineIsIgnored)
{
    LedgerRig r;
    QString why;
    ASSERT_TRUE(r.ledger.load(&why));
    ASSERT_TRUE(r.ledger.recordList(QStringLiteral("list-a"), 0, 5, &why));
    SentRow s0, s1, s2, s3;
    ASSERT_TRUE(r.ledger.recordSent("list-a", 0, 2, "sn0", "00-1a-2b-3c-4d-00", &s0, &why));
    ASSERT_TRUE(r.ledger.recordConfirmed(s0, &why));
    ASSERT_TRUE(r.ledger.recordSent("list-a", 1, 3, "sn1", "00-1a-2b-3c-4d-01", &s1, &why));
    ASSERT_TRUE(r.ledger.recordUnsent(s1, QStringLiteral("registry refused"), &why));
    ASSERT_TRUE(r.ledger.recordSent("list-a", 2, 4, "sn\t2", "00-1a-2b-3c-4d-02", &s2, &why));
    ASSERT_TRUE(r.ledger.recordSent("list-a", 3, 5, "sn3", "00-1a-2b-3c-4d-03", &s3, &why));
    ASSERT_TRUE(r.ledger.recordSkipped(s3, QStringLiteral("operator"), &why));
    // A confirmation cannot be taken back by a later skip.
    ASSERT_TRUE(r.ledger.recordSkipped(s0, QStringLiteral("late"), &why));
    // A send recorded by an earlier version (no line), then a crash in the middle of the next
    // record.
    r.writeJournal(r.journalBytes() +
                   "sent\t2026-12-13 09:00:00\tlist-a\t6\tsn6\t00-1a-2b-3c-4d-06\told\r\n"
                   "sent\t2026-12-13 10:00:00\tlist-a\t4\tsn4\t00-1a-2b-3c");

    MacLedger again(r.files, r.clock);
    ASSERT_TRUE(again.load(&why)) << why.toStdString();
    EXPECT_EQ(again.currentList(), QStringLiteral("list-a"));
    EXPECT_EQ(again.attempt(s0.attempt)->state, SentRow::State::Confirmed);
    EXPECT_EQ(again.attempt(s1.attempt)->state, SentRow::State::Unsent);
    EXPECT_EQ(again.attempt(s3.attempt)->state, SentRow::State::Skipped);
    EXPECT_TRUE(again.isSpent(QStringLiteral("00:1A:2B:3C:4D:00")));
    EXPECT_FALSE(again.isSpent(QStringLiteral("00-1a-2b-3c-4d-01"))) << "held back, never sent";
    EXPECT_TRUE(again.isSpent(QStringLiteral("00-1a-2b-3c-4d-02")));
    EXPECT_FALSE(again.isSpent(QStringLiteral("00-1a-2b-3c-4d-04"))) << "its line was cut short";
    ASSERT_EQ(again.unconfirmed().size(), 2u);
    EXPECT_EQ(again.unconfirmed()[0].row, 2);
    EXPECT_EQ(again.unconfirmed()[0].line, 4);
    EXPECT_EQ(again.unconfirmed()[0].serial, QStringLiteral("sn 2")) << "a tab cannot cut a record";
    EXPECT_EQ(again.unconfirmed()[1].row, 6);
    EXPECT_EQ(again.unconfirmed()[1].line, -1) << "an earlier version kept no line";
    EXPECT_EQ(again.lastSpentRow(QStringLiteral("list-a")), 6);
    EXPECT_EQ(again.lastSpentRow(QStringLiteral("list-b")), -1);

    // The next record starts on a line of its own.
    SentRow s5;
    ASSERT_TRUE(again.recordSent("list-a", 5, 7, "sn5", "00-1a-2b-3c-4d-05", &s5, &why));
    MacLedger third(r.files, r.clock);
    ASSERT_TRUE(third.load(&why));
    EXPECT_TRUE(third.isSpent(QStringLiteral("00-1a-2b-3c-4d-05")));
    EXPECT_TRUE(r.journalBytes().endsWith("\r\n"));
}

// ---- Six ways one address once reached two switches or the wrong record -----------------

// A list written with colons; the switch echoes what it is typed.
QByteArray colonList(int n)
{
    return QString::fromLatin1(macList(n)).replace(u'-', u':').toLatin1();
}

// A switch at its boot prompt that echoes the command, then prints `after`.
QString switchTakes(Rig &rig, const QString &after)
{
    const size_t from = rig.port.writes().size();
    rig.port.receive(kBanner);
    rig.port.receive(kPrompt);
    const QString given = lastCommand(rig, from);
    if (!given.isEmpty())
        rig.port.receive(QStringLiteral("m ") + given + QStringLiteral("\r\n") + after);
    return given;
}

// 4 and 5: what a switch prints that must not record its row, and what must.
enum class Then { Recorded, Waits, Stops };

struct TranscriptCase {
    const char *name;
    QByteArray list;
    QStringList boot;  // printed before the boot prompt
    QString afterEcho; // printed after the echo of the command
    Then then;
};

class MacTranscripts : public ::testing::TestWithParam<TranscriptCase>
{
};

TEST_P(MacTranscripts, OnlyAConfirmationAfterTheCommandRecordsTheRow)
{
    const TranscriptCase &c = GetParam();
    Rig rig;
    rig.writeFile("\\MACautro.txt", c.list);
    startRun(rig);
    for (const QString &text : c.boot)
        rig.port.receive(text);
    EXPECT_DOUBLE_EQ(rig.session().mac.macna, 0) << "recorded before its address was sent";
    const QString given = switchTakes(rig, c.afterEcho);
    ASSERT_FALSE(given.isEmpty());
    const bool recorded = c.then == Then::Recorded;
    EXPECT_DOUBLE_EQ(rig.session().mac.macna, recorded ? 1 : 0);
    EXPECT_EQ(rig.exists("/macnamac.txt"), recorded);
    EXPECT_EQ(rig.session().mac.macbios, c.then == Then::Waits);
    EXPECT_EQ(rig.session().mac.ctrlc, c.then != Then::Stops);
    if (c.then == Then::Stops) {
        EXPECT_TRUE(rig.dialogs.shown().back().text.contains(QStringLiteral("重新启动")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacTranscripts,
    ::testing::Values(TranscriptCase{"okInTheBootBanner",
                                     macList(3),
                                     {QStringLiteral("POST OK\r\n")},
                                     QStringLiteral("Invalid MAC address\r\n"),
                                     Then::Waits},
                      TranscriptCase{"colonListEchoThenError",
                                     colonList(3),
                                     {},
                                     QStringLiteral("Invalid MAC address\r\n"),
                                     Then::Waits},
                      TranscriptCase{"colonListEchoThenAddress",
                                     colonList(3),
                                     {},
                                     QStringLiteral("MAC address: 00:1a:2b:3c:00:00\r\n"),
                                     Then::Recorded},
                      TranscriptCase{"okInTheBootBannerThenOkAfter",
                                     macList(3),
                                     {QStringLiteral("POST OK\r\n")},
                                     QStringLiteral("OK\r\n"),
                                     Then::Recorded},
                      // The operator puts the next switch on while the job waits: its boot's "POST
                      // OK" says nothing of the address the first one was given.
                      TranscriptCase{"nextSwitchBootsBeforeAConfirmation",
                                     macList(3),
                                     {},
                                     kBanner + QStringLiteral("POST OK\r\n"),
                                     Then::Stops}),
    [](const auto &row) { return std::string(row.param.name); });

// Files that refuse to write the counter while told to.
class CounterFails : public DiskFiles
{
public:
    using DiskFiles::DiskFiles;
    bool replaceAtomically(const QString &path, const QString &text, QString *error) override
    {
        if (fail && path.endsWith(QStringLiteral("/macna.txt"))) {
            *error = QStringLiteral("磁盘已满");
            return false;
        }
        return DiskFiles::replaceAtomically(path, text, error);
    }
    bool fail = false;
};

// 1: the counter cannot be written after a switch: the folder stays this program's until
// the row is written, and a second program that comes after it (or after it was closed)
// starts past the row the ledger holds as spent, not at the row the stale counter names.
TEST(MacSpentBeforeSent, AFailedCounterWriteNeverHandsTheRowOutAgain)
{
    Rig first;
    auto files = std::make_unique<CounterFails>(first.dir.path());
    CounterFails *disk = files.get();
    first.useFiles(std::move(files));
    first.writeFile("\\MACautro.txt", macList(5));
    startRun(first);
    disk->fail = true;
    ASSERT_EQ(programSwitch(first), address(0));
    ASSERT_FALSE(first.session().mac.ctrlc);
    EXPECT_FALSE(first.exists("/macna.txt"));

    Rig second;
    second.useFiles(std::make_unique<DiskFiles>(first.dir.path()));
    startRun(second);
    EXPECT_FALSE(second.session().mac.ctrlc) << "the folder's lock went with the failed write";
    EXPECT_TRUE(second.dialogs.shown().back().text.contains(QStringLiteral("另一个程序")));

    // The operator closes the first program anyway.
    first.dialogs.answer(Answer::Yes);
    int cancel = 0;
    first.form->Form_QueryUnload(cancel);
    ASSERT_EQ(cancel, 0);
    EXPECT_TRUE(first.dialogs.shown().back().text.contains(QStringLiteral("macna.txt 改为 1")));
    first.form.reset();
    first.files.reset(); // the program has ended: its lock goes with it

    int key = key::Escape;
    macSwitch(second.session(), key);
    ASSERT_TRUE(second.session().mac.ctrlc) << second.dump();
    EXPECT_DOUBLE_EQ(second.session().mac.macna, 1);
    EXPECT_EQ(programSwitch(second), address(1));
}

// 2: Esc in the one pass of events before the command: nothing is sent, nothing is spent.
TEST(MacSpentBeforeSent, EscDuringThePassBeforeTheCommandSendsNothing)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(3));
    startRun(rig);
    rig.port.receive(kBanner);
    rig.events.queue([&rig] { press(*rig.form, kEsc); });
    const size_t from = rig.port.writes().size();
    rig.port.receive(kPrompt);
    EXPECT_FALSE(rig.session().mac.ctrlc);
    EXPECT_EQ(lastCommand(rig, from), QString());
    EXPECT_FALSE(rig.timer2.isEnabled());
    EXPECT_FALSE(rig.exists("/macsent.txt") &&
                 rig.readFile("/macsent.txt").contains(address(0).toLatin1()));

    // Esc again: row 0 goes to the switch, asked about nothing.
    const size_t boxes = rig.dialogs.shown().size();
    press(*rig.form, kEsc);
    ASSERT_TRUE(rig.session().mac.ctrlc);
    EXPECT_EQ(rig.dialogs.shown().size(), boxes);
    EXPECT_EQ(programSwitch(rig), address(0));
}

// 3: two benches made from one image: the same bench name and the same folder path. The
// second cannot take the first one's open send as its own.
TEST(MacSpentBeforeSent, BenchesWithTheSameNameAndFolderNeverShareAnAddress)
{
    auto store = std::make_shared<RegistryStore>();
    Rig a;
    FakeRegistry ra(QStringLiteral("bench"), store, &a.journal);
    a.useRegistry(&ra);
    a.writeFile("\\MACautro.txt", macList(3));
    Rig b;
    FakeRegistry rb(QStringLiteral("bench"), store, &b.journal);
    b.useRegistry(&rb);
    b.writeFile("\\MACautro.txt", macList(3));
    startRun(a);
    startRun(b);
    ASSERT_TRUE(a.session().mac.ctrlc && b.session().mac.ctrlc);

    // A's switch takes row 0 and goes silent; B's switch reaches its prompt.
    ASSERT_EQ(switchTakes(a, QString()), address(0));
    const size_t from = b.port.writes().size();
    b.port.receive(kBanner);
    b.port.receive(kPrompt);
    EXPECT_EQ(lastCommand(b, from), QString()) << "row 0's address went to a second switch";
    EXPECT_FALSE(b.session().mac.ctrlc);
    EXPECT_TRUE(b.dialogs.shown().back().text.contains(QStringLiteral("尚未确认")));
}

// A copy of a folder holds the same identity: while one copy programs, the other is told
// at Esc.
TEST(MacSpentBeforeSent, ACopiedFolderIsToldThatItsIdentityIsInUse)
{
    auto store = std::make_shared<RegistryStore>();
    Rig a;
    FakeRegistry ra(QStringLiteral("bench-a"), store, &a.journal);
    a.useRegistry(&ra);
    a.writeFile("\\MACautro.txt", macList(3));
    startRun(a);
    ASSERT_TRUE(a.session().mac.ctrlc);
    Rig copy;
    FakeRegistry rc(QStringLiteral("bench-b"), store, &copy.journal);
    copy.useRegistry(&rc);
    copy.writeFile("\\MACautro.txt", macList(3));
    copy.writeFile("/benchterm-id.txt", a.readFile("/benchterm-id.txt"));
    startRun(copy);
    EXPECT_FALSE(copy.session().mac.ctrlc);
    EXPECT_TRUE(copy.dialogs.shown().back().text.contains(QStringLiteral("正由另一个程序使用")))
        << copy.dialogs.shown().back().text.toStdString();

    // Once the first leaves MAC programming the copy may claim it.
    press(*a.form, kEsc);
    press(*copy.form, kEsc);
    EXPECT_TRUE(copy.session().mac.ctrlc) << copy.dialogs.shown().back().text.toStdString();
}

struct Killed {
};

// Stops the program (throws) when the switch's log is synced at the switch's confirmation.
class KilledAtTheLogSync : public DiskFiles
{
public:
    using DiskFiles::DiskFiles;
    bool append(const QString &path, const QString &text, QString *error) override
    {
        if (armed && path.contains(QStringLiteral("/logs/")) && text.isEmpty())
            throw Killed{};
        return DiskFiles::append(path, text, error);
    }
    bool armed = false;
};

// 6: a kill while the switch's log reaches the disk never costs the record of the switch
// that confirmed: the counter, the report and the ledger are written before the log.
TEST(MacSpentBeforeSent, AKillAtTheSwitchLogSyncKeepsTheRecord)
{
    QTemporaryDir disk;
    {
        Rig rig;
        auto files = std::make_unique<KilledAtTheLogSync>(disk.path());
        KilledAtTheLogSync *kill = files.get();
        rig.useFiles(std::move(files));
        rig.writeFile("\\MACautro.txt", macList(3));
        startRun(rig);
        rig.port.receive(kBanner);
        rig.port.receive(kPrompt);
        kill->armed = true;
        EXPECT_THROW(rig.port.receive(QStringLiteral("m ") + address(0) +
                                      QStringLiteral("\r\nMAC address: 00:1a:2b:3c:00:00\r\n")),
                     Killed);
        kill->armed = false;
    }
    Rig rig;
    rig.useFiles(std::make_unique<DiskFiles>(disk.path()));
    startRun(rig);
    ASSERT_TRUE(rig.session().mac.ctrlc) << rig.dump();
    EXPECT_TRUE(rig.dialogs.shown().empty()) << "the confirmed row was shown as unconfirmed";
    EXPECT_EQ(rig.readFile("/macna.txt"), QByteArray("1\r\n"));
    EXPECT_EQ(rig.readFile("/macnamac.txt"),
              (serial(0) + u'\t' + address(0) + QStringLiteral("\r\n")).toLatin1());
    EXPECT_EQ(programSwitch(rig), address(1));
}

// ---- The operator and the sends no switch confirmed ---------------------------------------

struct SettleCase {
    const char *name;
    Answer answer;
    bool on;
    int next; // the row the next switch gets; -1: none
};

class UnconfirmedAtEsc : public ::testing::TestWithParam<SettleCase>
{
};

TEST_P(UnconfirmedAtEsc, TheOperatorSkipsOrStopsAndNothingIsSentAgain)
{
    const SettleCase &c = GetParam();
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(4));
    startRun(rig);
    ASSERT_EQ(switchTakes(rig, QString()), address(0)); // no confirmation
    press(*rig.form, kEsc);
    ASSERT_FALSE(rig.session().mac.ctrlc);

    rig.dialogs.answer(c.answer);
    press(*rig.form, kEsc);
    ASSERT_FALSE(rig.dialogs.shown().empty());
    const ShownBox &asked = rig.dialogs.shown().front();
    EXPECT_EQ(asked.buttons, Buttons::YesNo);
    EXPECT_EQ(asked.defaultButton, DefaultButton::Second);
    for (const QString &part :
         {address(0), serial(0), QStringLiteral("MACautro.txt 第 1 行"),
          QStringLiteral("2026-12-13 10:20"), QStringLiteral("macskipped.txt")})
        EXPECT_TRUE(asked.text.contains(part)) << part.toStdString() << "\n"
                                               << asked.text.toStdString();
    EXPECT_EQ(rig.session().mac.ctrlc, c.on);
    EXPECT_EQ(rig.exists("/macskipped.txt"), c.on);
    const QString given = programSwitch(rig);
    EXPECT_EQ(given, c.next < 0 ? QString() : address(c.next));
    if (c.on) {
        const QByteArray skipped = rig.readFile("/macskipped.txt");
        // The row by its line in the list file.
        EXPECT_TRUE(skipped.startsWith(("1\t" + serial(0) + u'\t' + address(0)).toLatin1()))
            << skipped.toStdString();
        EXPECT_EQ(rig.readFile("/macna.txt"), QByteArray("2\r\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, UnconfirmedAtEsc,
                         ::testing::Values(SettleCase{"skip", Answer::Yes, true, 1},
                                           SettleCase{"stop", Answer::No, false, -1}),
                         [](const auto &row) { return std::string(row.param.name); });

// A send whose confirmation reached the report but not the ledger (the disk filled between
// the two) was confirmed: nobody is asked about it.
TEST(UnconfirmedAtEsc, ASendTheReportHoldsWasConfirmed)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(4));
    startRun(rig);
    ASSERT_EQ(switchTakes(rig, QString()), address(0));
    press(*rig.form, kEsc);
    rig.writeFile("/macnamac.txt",
                  (serial(0) + u'\t' + address(0) + QStringLiteral("\r\n")).toLatin1());
    press(*rig.form, kEsc);
    EXPECT_TRUE(rig.dialogs.shown().empty()) << rig.dialogs.shown().front().text.toStdString();
    ASSERT_TRUE(rig.session().mac.ctrlc);
    EXPECT_EQ(programSwitch(rig), address(1));
}

// ---- The counter belongs to its list ------------------------------------------------------

// A list of n rows whose serial numbers and addresses start at `first`.
QByteArray listFrom(int first, int n)
{
    QByteArray out;
    for (int i = first; i < first + n; ++i)
        out += (serial(i) + u'\t' + address(i) + QStringLiteral("\r\n")).toLatin1();
    return out;
}

struct NewListCase {
    const char *name;
    const char *counter; // what the operator left in macna.txt
    Answer answer;
    int startRow; // -1: MAC programming stays off
};

class NewList : public ::testing::TestWithParam<NewListCase>
{
};

TEST_P(NewList, StartsAtTheRowTheCounterFileNamesAfterTheOperatorSaysSo)
{
    const NewListCase &c = GetParam();
    Rig rig;
    rig.writeFile("\\MACautro.txt", listFrom(0, 2));
    startRun(rig);
    EXPECT_EQ(programSwitch(rig), address(0));
    press(*rig.form, kEsc); // the old list ends at row 1

    rig.writeFile("\\MACautro.txt", listFrom(100, 4));
    rig.writeFile("/macna.txt", c.counter);
    rig.dialogs.answer(c.answer);
    press(*rig.form, kEsc);

    ASSERT_FALSE(rig.dialogs.shown().empty());
    const ShownBox &asked = rig.dialogs.shown().front();
    EXPECT_EQ(asked.buttons, Buttons::OkCancel);
    EXPECT_TRUE(asked.text.contains(QStringLiteral("新的列表"))) << asked.text.toStdString();
    const int row = QString::fromLatin1(c.counter).trimmed().toInt();
    // The row is named by its line in the list file; the counter's own number is given too.
    EXPECT_TRUE(asked.text.contains(QStringLiteral("从第 %1 行开始").arg(row + 1)))
        << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(QStringLiteral("现在是 %1").arg(row)))
        << asked.text.toStdString();
    EXPECT_EQ(rig.session().mac.ctrlc, c.startRow >= 0);
    if (c.startRow < 0)
        return;
    EXPECT_EQ(programSwitch(rig), address(100 + c.startRow));
    // The same list again: no question, and the row never goes back.
    const size_t boxes = rig.dialogs.shown().size();
    press(*rig.form, kEsc);
    rig.writeFile("/macna.txt", "0\r\n");
    press(*rig.form, kEsc);
    EXPECT_EQ(rig.dialogs.shown().size(), boxes);
    EXPECT_EQ(programSwitch(rig), address(100 + c.startRow + 1));
}

INSTANTIATE_TEST_SUITE_P(Counters, NewList,
                         ::testing::Values(NewListCase{"counterSetToZero", "0", Answer::Ok, 0},
                                           NewListCase{"counterLeftAsItWas", "1", Answer::Ok, 1},
                                           NewListCase{"operatorCancels", "1", Answer::Cancel, -1}),
                         [](const auto &row) { return std::string(row.param.name); });

// Whatever the counter says, an address the folder already sent is refused by the pre-flight.
TEST(NewList, ANewListHoldingASpentAddressIsRefused)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", listFrom(0, 2));
    startRun(rig);
    EXPECT_EQ(programSwitch(rig), address(0));
    press(*rig.form, kEsc);

    QByteArray list = listFrom(100, 3);
    list += (QStringLiteral("sn9999\t") + address(0) + QStringLiteral("\r\n")).toLatin1();
    rig.writeFile("\\MACautro.txt", list);
    rig.writeFile("/macna.txt", "0");
    QFile::remove(rig.path("/macnamac.txt")); // the report alone no longer knows
    rig.dialogs.answer(Answer::Ok);
    press(*rig.form, kEsc);
    EXPECT_FALSE(rig.session().mac.ctrlc);
    const QString told = rig.dialogs.shown().back().text;
    EXPECT_TRUE(told.contains(QStringLiteral("第 4 行  "))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("已经发送过"))) << told.toStdString();
}

} // namespace
