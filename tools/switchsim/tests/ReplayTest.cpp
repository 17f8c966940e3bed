// A recorded console log played as a switch, on a virtual clock: where it waits for the
// terminal, what it prints, and how it reports a terminal that no longer follows it.

#include "ConsoleBench.h"
#include "ReplayModel.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace switchsim;
using Kind = ReplayStep::Kind;
using State = ReplayModel::State;

namespace
{

// A MAC run's log of one switch as the terminal writes it (logs/<serial>-<time>.txt): from
// the break-in to the confirmation, CR LF line ends.
const QByteArray kMacLog = "\r\n"
                           "Switch boot loader, release 2.07\r\n"
                           "Serial number: SN2405000101\r\n"
                           "Software version: 5.1.8\r\n"
                           "\r\n"
                           "BIOS BOOTING[Ctrl+B Enter BIOS]... 3\r\n"
                           "\r\n"
                           "Boot loader menu. Type help for the commands.\r\n"
                           "[Boot]: m 00-1a-2b-3c-4d-00\r\n"
                           "MAC address: 00:1a:2b:3c:4d:00\r\n";

// The replayed log on the bench (see ConsoleBench); powered on at once.
struct Replay : ConsoleBench<ReplayModel> {
    // Passes the parsed log and a config to the model; ConsoleBench then powers it on at time 0.
    // `waitMs` bounds how long a wait for the terminal may last before the replay fails: with
    // 2000, the report says "nothing within 2 s".
    explicit Replay(const QByteArray &log, int waitMs = 5000)
        : ConsoleBench(parseReplayLog(log), config(waitMs))
    {
    }
    static ReplayConfig config(int waitMs)
    {
        ReplayConfig c;
        c.logName = QStringLiteral("test.txt");
        c.lineMs = 10;
        c.waitMs = waitMs;
        return c;
    }
    // Puts everything printed since power-on, then the model's report, into one string. Each
    // failing expectation streams it, so the message shows what the switch printed and why it
    // stopped.
    std::string dump() const
    {
        return "\nprinted:\n" + seen.toStdString() + "\nreport:\n" + model.report().toStdString();
    }
};

// Keeps, in log order, only the steps where the replay holds for the terminal (keys and lines) and
// drops every Print step.
QList<ReplayStep> waitsOf(const ReplayLog &log)
{
    QList<ReplayStep> out;
    for (const ReplayStep &s : log.steps) {
        if (s.kind != Kind::Print)
            out.append(s);
    }
    return out;
}

} // namespace

TEST(ReplayLog, FindsTheBreakInAndTheMacCommandOfAMacLog)
{
    const QList<ReplayStep> waits = waitsOf(parseReplayLog(kMacLog));
    ASSERT_EQ(waits.size(), 2);
    EXPECT_EQ(waits[0].kind, Kind::Key);
    EXPECT_EQ(waits[0].key, 0x02);
    EXPECT_EQ(waits[0].line, 6);
    EXPECT_EQ(waits[1].kind, Kind::Line);
    EXPECT_EQ(waits[1].prompt, QStringLiteral("[Boot]: "));
    EXPECT_EQ(waits[1].text, QStringLiteral("m 00-1a-2b-3c-4d-00"));
    EXPECT_EQ(waits[1].line, 9);
}

TEST(ReplayLog, WaitsOnlyWhereTheRecordedTerminalAnswered)
{
    // One log and the waits the parser must find in it, in order. An empty string is a line typed
    // with nothing on it, such as the empty password.
    struct Case {
        const char *name;
        QByteArray log;
        QList<QString> waits; // key names as "^B", lines as their echo
    };
    // The countdown running to "3 2 1" means no Ctrl+B came, so nothing waits there. "[OK]" and
    // "Serial number:" end with nothing typed after them. A trailing prompt with no line after it
    // yields no wait.
    const Case cases[] = {
        {"a switch nobody broke into boots on",
         "BIOS BOOTING[Ctrl+B Enter BIOS]... 3 2 1\r\nLoading the system image...\r\n"
         "Username: admin\r\nPassword: \r\nSwitch#show version\r\nSwitch#",
         {"admin", "", "show version"}},
        {"the restart key and a script at the boot prompt",
         "[Boot]: setenv osfile system.bin\r\n[Boot]: upgrade os\r\nSystem upgrade OK,Please "
         "reboot device now\r\nCtrl+E to RESTART again.\r\n",
         {"setenv osfile system.bin", "upgrade os", "^E"}},
        {"a prompt the log ends on is no wait", "Boot loader menu.\r\n[Boot]: ", {}},
        {"lines that only look like prompts",
         "MAC address: 00:1a:2b:3c:4d:00\r\nSerial number: SN1\r\n[OK]\r\nWriting flash: 2%\r\n",
         {}},
        {"a line typed on the picture screen, then its echo, in a capture log",
         "Switch#show version\rshow version\r\nSoftware, Version 5.1.8\r\nSwitch#",
         {"show version"}},
        {"a command prompt in angle brackets and a configuration prompt",
         "<Bench-7>display version\r\nBENCH-SW(config)#hostname X\r\n",
         {"display version", "hostname X"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QString> got;
        // Turns a key code into its caret name: 0x02 gives 'A' + 2 - 1 = 'B', so "^B"; 0x05 gives
        // "^E".
        for (const ReplayStep &s : waitsOf(parseReplayLog(c.log)))
            got.append(s.kind == Kind::Key ? QStringLiteral("^%1").arg(QChar(u'A' + s.key - 1))
                                           : s.text);
        EXPECT_EQ(got, c.waits);
    }
}

TEST(ReplayModel, FollowsTheTerminalWithItsOwnAddressInTheRecordedForm)
{
    // Both confirmation forms must take the terminal's address: the recorded "MAC address: ..."
    // line, and a bare "OK" put in its place.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "confirmed with OK" : "confirmed with the address");
        QByteArray log = kMacLog;
        if (ok)
            log.replace("MAC address: 00:1a:2b:3c:4d:00", "OK");
        Replay r(log);
        // Off until powered on; then the banner up to the break-in, and no further.
        r.wait(1000);
        EXPECT_TRUE(r.seen.endsWith("BIOS BOOTING[Ctrl+B Enter BIOS]... 3")) << r.dump();
        EXPECT_EQ(r.model.state(), State::Waiting);
        r.send("\x02");
        r.wait(1000);
        EXPECT_TRUE(r.seen.endsWith("[Boot]: ")) << r.dump();
        // A fresh list: another address than the recorded one.
        r.send("m 00-AA-BB-CC-DD-0E\r\n");
        r.wait(1000);
        const QByteArray confirmation =
            ok ? "\r\nOK\r\n" : "\r\nMAC address: 00:aa:bb:cc:dd:0e\r\n";
        EXPECT_TRUE(r.seen.endsWith("[Boot]: m 00-AA-BB-CC-DD-0E" + confirmation)) << r.dump();
        EXPECT_FALSE(r.seen.contains("00:1a:2b")) << r.dump();
        EXPECT_EQ(r.model.state(), State::Passed) << r.dump();
        // The serial comes from the log's "Serial number:" line. The MAC comes from what the
        // terminal sent, not from the log.
        const QList<MacRecord> records = r.model.takeRecords();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].serial, "SN2405000101");
        EXPECT_EQ(records[0].mac, "00-AA-BB-CC-DD-0E");
        EXPECT_TRUE(r.model.report().contains("result: PASSED")) << r.dump();
    }
}

TEST(ReplayModel, ReportsWhatWasExpectedWhatCameAndWhere)
{
    const QByteArray log = "Boot loader menu.\r\n"
                           "[Boot]: setenv serverip 192.168.1.100\r\n"
                           "[Boot]: upgrade bios\r\n"
                           "Upgrading the BIOS, please wait...\r\n";
    struct Case {
        const char *name;
        QByteArray sent;
        QString expected;
        QString came;
        int line;
    };
    // `line` is the wait the terminal failed. A wrong or reordered line fails at once, naming what
    // came. Silence fails after waitMs. A key the log does not await is listed by name. Esc is
    // dropped before matching. Text without a line end counts as nothing and is quoted beside it.
    const Case cases[] = {
        {"another line", "setenv serverip 10.0.0.1\r\n",
         "expected: \"setenv serverip 192.168.1.100\" at \"[Boot]: \"",
         "came:     \"setenv serverip 10.0.0.1\"", 2},
        {"a line in another order", "upgrade bios\r\nsetenv serverip 192.168.1.100\r\n",
         "expected: \"setenv serverip 192.168.1.100\"", "came:     \"upgrade bios\"", 2},
        {"a line missing", "setenv serverip 192.168.1.100\r\n",
         "expected: \"upgrade bios\" at \"[Boot]: \"", "came:     nothing within 2 s", 3},
        {"a key instead of a line", "\x02", "expected: \"setenv serverip",
         "came:     nothing within 2 s; keys not waited for: Ctrl+B", 2},
        {"an Esc is ignored, another line is not", "\x1bsetenv serverip 192.168.1.100\r\nexit\r\n",
         "expected: \"upgrade bios\"", "came:     \"exit\"", 3},
        {"a line cut short", "setenv serverip 192.168.1.100\r\nupgrade",
         "expected: \"upgrade bios\"",
         "came:     nothing within 2 s (only \"upgrade\", without a line end)", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // waitMs 2000 against wait(100) then wait(2500): the silent cases pass the 2 s bound with
        // time to spare.
        Replay r(log, 2000);
        r.wait(100);
        r.send(c.sent);
        r.wait(2500);
        EXPECT_EQ(r.model.state(), State::Failed) << r.dump();
        const QString report = r.model.report();
        EXPECT_TRUE(report.contains(QStringLiteral("FAILED  line %1 of test.txt").arg(c.line)))
            << r.dump();
        EXPECT_TRUE(report.contains(c.expected)) << r.dump();
        EXPECT_TRUE(report.contains(c.came)) << r.dump();
        EXPECT_TRUE(report.contains("result: FAILED: the terminal stopped following at line " +
                                    QString::number(c.line)))
            << r.dump();
        // The switch stays silent after a difference.
        EXPECT_TRUE(r.wait(60000).isEmpty()) << r.dump();
        EXPECT_FALSE(r.model.nextDeadline().has_value());
    }
}

TEST(ReplayModel, PlaysAChineseGb18030LogWithCrOnlyLineEnds)
{
    const QString text = QStringLiteral("交换机启动中\r"
                                        "BIOS BOOTING[Ctrl+B Enter BIOS]...\r"
                                        "[Boot]: m 00-1a-2b-3c-4d-00\r"
                                        "MAC地址已写入：00:1a:2b:3c:4d:00\r");
    const QByteArray gb = QStringEncoder("GB18030").encode(text);
    const ReplayLog log = parseReplayLog(gb);
    EXPECT_EQ(log.encoding, QStringLiteral("GB18030"));
    EXPECT_EQ(log.lineEnds, QStringLiteral("CR"));
    EXPECT_EQ(log.lines, 4);
    const QList<ReplayStep> waits = waitsOf(log);
    ASSERT_EQ(waits.size(), 2);
    EXPECT_EQ(waits[1].line, 3);

    Replay r(gb);
    r.wait(100);
    r.send("\x02");
    r.wait(100);
    r.send("m 00-1a-2b-3c-4d-77\r\n");
    r.wait(100);
    // Played output stays in the log's encoding but ends every line with CR LF. The new address
    // replaces the old one even inside the Chinese confirmation line.
    const QByteArray want = QStringEncoder("GB18030").encode(
        QStringLiteral("交换机启动中\r\nBIOS BOOTING[Ctrl+B Enter BIOS]...\r\n"
                       "[Boot]: m 00-1a-2b-3c-4d-77\r\nMAC地址已写入：00:1a:2b:3c:4d:77\r\n"));
    EXPECT_EQ(r.seen, want) << r.dump();
    EXPECT_EQ(r.model.state(), State::Passed) << r.dump();
}

TEST(ReplayModel, PlaysACaptureLogsRepeatedPagesOnceAndKeepsItsTimeStamps)
{
    // In machine control each page record holds the page before it; a ":" the switch printed
    // in time-stamp mode carries the date and time.
    const QByteArray page1 = QByteArray("Switch boot loader, release 2.07\r\n") +
                             QByteArray(220, 'x') +
                             "\r\nUptime:        \r\n2026/12/13 4:33:31\r\n@_@\r\n 5 s\r\n";
    const QByteArray more = "Loading:        \r\n2026/12/13 4:33:34\r\n@_@\r\n done\r\nUsername: ";
    // page1 appears twice, the second copy directly followed by `more`. The parser drops that
    // repeat (pagesSkipped 1), leaving two stamps three seconds apart.
    const QByteArray log = "\r\n" + page1 + "\r\n" + page1 + more + "\r\n";
    const ReplayLog parsed = parseReplayLog(log);
    EXPECT_EQ(parsed.pagesSkipped, 1);
    EXPECT_EQ(parsed.stamps, 2);

    Replay r(log);
    // The log holds no wait ("Username: " ends it), so one long wait plays all of it.
    r.wait(60000);
    EXPECT_EQ(r.seen.count("Switch boot loader"), 1) << r.dump();
    EXPECT_TRUE(r.seen.contains("\r\nUptime: 5 s\r\nLoading: done\r\n")) << r.dump();
    EXPECT_FALSE(r.seen.contains("@_@")) << r.dump();

    // The second stamp is three seconds after the first: "Loading" comes three seconds later.
    Replay paced(log);
    // Steps of 10 ms note when each text first shows, up to 10 s.
    qint64 uptimeAt = -1;
    qint64 loadingAt = -1;
    for (int ms = 0; ms < 10000 && loadingAt < 0; ms += 10) {
        paced.wait(10);
        if (uptimeAt < 0 && paced.seen.contains("Uptime:"))
            uptimeAt = paced.t;
        if (paced.seen.contains("Loading:"))
            loadingAt = paced.t;
    }
    ASSERT_GE(uptimeAt, 0) << paced.dump();
    // The gap must be the stamps' three seconds, with at most 100 ms more for line pacing and the
    // 10 ms sampling step.
    EXPECT_GE(loadingAt - uptimeAt, 3000) << paced.dump();
    EXPECT_LE(loadingAt - uptimeAt, 3100) << paced.dump();
}

TEST(ReplayModel, APowerCyclePlaysTheLogAgainFromTheStart)
{
    // With waitMs 1000 and no Ctrl+B sent, three seconds end in Failed. The power cycle must then
    // clear both the state and the failure from the report.
    Replay r(kMacLog, 1000);
    r.wait(3000);
    EXPECT_EQ(r.model.state(), State::Failed);
    r.seen.clear();
    r.model.powerCycle(r.t);
    r.wait(100);
    EXPECT_TRUE(r.seen.startsWith("\r\nSwitch boot loader")) << r.dump();
    EXPECT_EQ(r.model.state(), State::Waiting);
    EXPECT_FALSE(r.model.report().contains("FAILED")) << r.dump();
}

TEST(ReplayModel, WaitsWhereTheRecordedSwitchWasPowerCycled)
{
    const QByteArray log = "BIOS upgrade successfully done!\r\n"
                           "Please TURN OFF the power and RESTART again.\r\n"
                           "\r\n"
                           "Switch boot loader, release 2.07\r\n";
    Replay r(log);
    r.wait(60000);
    EXPECT_TRUE(r.seen.endsWith("RESTART again.\r\n")) << r.dump();
    // WaitPower is entered after the "RESTART again." line, even with no key or line awaited. A
    // minute of waiting prints nothing more.
    EXPECT_EQ(r.model.state(), State::WaitPower);
    // The operator power-cycles it: the log goes on after the restart, not from its start.
    r.model.powerCycle(r.t);
    r.wait(1000);
    // After the power cycle the rest of the log follows. Everything printed equals the log byte
    // for byte: nothing repeated, nothing lost.
    EXPECT_EQ(r.seen, log) << r.dump();
    EXPECT_EQ(r.model.state(), State::Passed) << r.dump();
    EXPECT_TRUE(r.model.report().contains(
        "--      line 2: power-cycled after \"Please TURN OFF the power and RESTART again.\""))
        << r.dump();
}

TEST(ReplayLog, ALineTypedOnThePictureScreenIsEchoedOnce)
{
    // The capture log holds the typed line (ended by the Enter key's CR) and the switch's echo.
    Replay r("Switch#show version\rshow version\r\nSoftware, Version 5.1.8\r\nSwitch#");
    r.wait(100);
    r.send("show version\r\n");
    r.wait(1000);
    EXPECT_EQ(r.seen, "Switch#show version\r\nSoftware, Version 5.1.8\r\nSwitch#") << r.dump();
}
