// The switch model on a virtual clock: what a terminal sees for what it writes.

#include "SwitchModel.h"
#include "ConsoleBench.h"

#include <gtest/gtest.h>

using namespace switchsim;
using State = SwitchModel::State;

namespace
{

// A switch on the bench (see ConsoleBench).
struct Bench : ConsoleBench<SwitchModel> {
    // The default config keeps the model's own timings; most tests pass quick() instead.
    explicit Bench(SwitchConfig config = {}) : ConsoleBench(std::move(config)) {}
    // Writes as the terminal paces a script: one piece, then 20 ms.
    QByteArray sendPaced(const QList<QByteArray> &pieces)
    {
        QByteArray out;
        for (const QByteArray &piece : pieces) {
            out += send(piece);
            out += wait(20);
        }
        return out;
    }
    // Ctrl+B is sent at the bench's current time, so callers must still be in the break window.
    // The ASSERT leaves only this helper, so the test goes on after a failure here.
    void toBootLoader()
    {
        send("\x02");
        ASSERT_EQ(model.state(), State::BootLoader) << seen.constData();
    }
    // Ten seconds pass any break window used here, reaching the login. Username and password are
    // then sent as a paced script.
    void toCli()
    {
        wait(10000);
        sendPaced({"admin", "\nsecret", "\n"});
        ASSERT_EQ(model.state(), State::Cli) << seen.constData();
    }
};

// A 300 ms break window keeps boots short. With restartMs 0 the switch stays in WaitPower until
// powerCycle: the upgrade tests see a silent minute there. With 4000 it restarts by itself.
SwitchConfig quick()
{
    SwitchConfig c;
    c.breakMs = 300;
    c.restartMs = 0;
    return c;
}

} // namespace

TEST(SwitchModel, BootsToLoginWithoutCtrlB)
{
    Bench bench(quick());
    EXPECT_TRUE(bench.seen.contains("Software version: 5.1.8\r\n"));
    EXPECT_TRUE(bench.seen.contains("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
    // At 299 ms the window is still open; well past 300 ms the boot runs on to "Username: ". A
    // Ctrl+B sent after that changes nothing.
    EXPECT_FALSE(bench.wait(299).contains("Username: "));
    EXPECT_EQ(bench.model.state(), State::Break);
    EXPECT_TRUE(bench.wait(2000).endsWith("Username: "));
    EXPECT_FALSE(bench.seen.contains("Boot]: "));
    // Too late for the boot loader now.
    bench.send("\x02");
    EXPECT_EQ(bench.model.state(), State::Username);
}

TEST(SwitchModel, CtrlBInTheBreakWindowEntersTheBootLoader)
{
    Bench bench(quick());
    bench.wait(200);
    EXPECT_TRUE(bench.send("\x02").endsWith("[Boot]: "));
    EXPECT_FALSE(bench.wait(5000).contains("Username: "));
    EXPECT_EQ(bench.model.state(), State::BootLoader);
}

TEST(SwitchModel, VersionOptionNamesTheDotTwoRelease)
{
    SwitchConfig two = quick();
    two.version = "6.2.11";
    EXPECT_TRUE(Bench(two).seen.contains(".2."));
    EXPECT_FALSE(Bench(quick()).seen.contains(".2."));
}

TEST(SwitchModel, LinesEndAtCrOrLfAndEmptyLinesAreIgnored)
{
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
        bool runs;
    };
    const Case cases[] = {
        {"ended by CR", {"upgrade bios\r"}, true},
        {"ended by LF", {"upgrade bios\n"}, true},
        {"ended by CR LF", {"upgrade bios\r\n"}, true},
        {"script as the terminal paces it", {"setenv ip 10.1.1.1", "\nupgrade bios", "\n"}, true},
        {"split across writes", {"upgr", "ade bi", "os", "\r"}, true},
        {"empty lines first", {"\r\n\r\n", "\nupgrade bios\r"}, true},
        {"not yet ended", {"upgrade bios"}, false},
        {"backspace mends a typo", {"upgrade biox\bs\r"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(quick());
        bench.toBootLoader();
        const QByteArray out = bench.sendPaced(c.pieces);
        EXPECT_EQ(bench.model.state() == State::Upgrading, c.runs) << out.constData();
        // Empty lines and unfinished ones must never draw "Unknown command".
        EXPECT_FALSE(out.contains("Unknown command")) << out.constData();
    }
}

TEST(SwitchModel, EchoesWhatItReceivesAndAnswersUnknownCommands)
{
    Bench bench(quick());
    bench.toBootLoader();
    // The terminal's boot-menu catch: Ctrl+B, then "T" CR LF twice.
    const QByteArray out = bench.sendPaced({"\x02", "T\r\n", "T\r\n"});
    EXPECT_EQ(out, "T\r\nUnknown command\r\n[Boot]: T\r\nUnknown command\r\n[Boot]: ");
}

TEST(SwitchModel, BiosUpgradeFloodsThenAsksForAPowerCycle)
{
    Bench bench(quick());
    bench.toBootLoader();
    bench.sendPaced({"upgrade bios", "\n"});
    QList<QByteArray> bursts;
    // Collects output in 10 ms slices until the upgrade ends, for at most a second. At least one
    // slice must hold over 600 characters including '%'.
    for (int i = 0; i < 100 && bench.model.state() == State::Upgrading; ++i)
        bursts.append(bench.wait(10));
    const auto flood = std::find_if(bursts.begin(), bursts.end(), [](const QByteArray &b) {
        return b.size() > 600 && b.contains('%');
    });
    ASSERT_NE(flood, bursts.end()) << "no burst of over 600 characters with %";
    EXPECT_TRUE(bench.seen.contains("BIOS upgrade successfully done!\r\n"
                                    "Please TURN OFF the power and RESTART again.\r\n"));
    EXPECT_EQ(bench.model.state(), State::WaitPower);
    // Nothing answers until the power is cycled; a prompt here would start the next stage.
    EXPECT_TRUE(bench.send("\x02help\r\n").isEmpty());
    EXPECT_TRUE(bench.wait(60000).isEmpty());
    bench.model.powerCycle(bench.t);
    // collect() without a wait: powerCycle itself prints the banner at the current time.
    EXPECT_TRUE(bench.collect().contains("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
}

TEST(SwitchModel, RestartsByItselfAfterRestartMs)
{
    SwitchConfig config = quick();
    config.restartMs = 4000;
    Bench bench(config);
    bench.toBootLoader();
    bench.send("upgrade bios\r");
    // Stepping 1 ms at a time finds the exact moment WaitPower begins. The 3999 and 4000 ms checks
    // are then measured from it.
    while (bench.model.state() == State::Upgrading)
        bench.wait(1);
    ASSERT_EQ(bench.model.state(), State::WaitPower);
    EXPECT_FALSE(bench.wait(3999).contains("BIOS BOOTING"));
    EXPECT_TRUE(bench.wait(1).contains("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
}

TEST(SwitchModel, OsUpgradeWaitsForCtrlE)
{
    Bench bench(quick());
    bench.toBootLoader();
    bench.send("upgrade os\r\n");
    bench.wait(2000);
    EXPECT_TRUE(bench.seen.endsWith("System upgrade OK,Please reboot device now\r\n"
                                    "Ctrl+E to RESTART again.\r\n"));
    // Until Ctrl+E, a break-in, an empty line and another command all go unanswered.
    EXPECT_TRUE(bench.send("\x02\r\nupgrade os\r\n").isEmpty());
    EXPECT_TRUE(bench.wait(60000).isEmpty());
    bench.send("\x05");
    EXPECT_TRUE(bench.wait(1000).contains("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
}

TEST(SwitchModel, MacCommandAnswersAndRecords)
{
    struct Case {
        const char *name;
        bool confirmOk;
        QByteArray command;
        QByteArray answer;
        QByteArray recorded;
    };
    // The answer prints the address with colons, keeping its letter case. The record keeps the
    // address exactly as typed, hyphens or colons. With macConfirmOk the answer is "OK" alone.
    const Case cases[] = {
        {"hyphens, case kept", false, "m 00-1A-2b-3c-4d-5e", "MAC address: 00:1A:2b:3c:4d:5e\r\n",
         "00-1A-2b-3c-4d-5e"},
        {"capital M, colons", false, "M 00:1a:2b:3c:4d:5f", "MAC address: 00:1a:2b:3c:4d:5f\r\n",
         "00:1a:2b:3c:4d:5f"},
        {"confirmed with OK", true, "m 00-1a-2b-3c-4d-60", "OK\r\n", "00-1a-2b-3c-4d-60"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SwitchConfig config = quick();
        config.macConfirmOk = c.confirmOk;
        config.serials = {"SNA100"};
        Bench bench(config);
        bench.toBootLoader();
        EXPECT_EQ(bench.sendPaced({c.command, "\r\n"}), c.command + "\r\n" + c.answer + "[Boot]: ");
        const QList<MacRecord> records = bench.model.takeRecords();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].serial, "SNA100");
        EXPECT_EQ(records[0].mac, c.recorded);
    }
}

TEST(SwitchModel, RefusesWhatIsNoMacAddress)
{
    // Five and a half groups, a non-hex 'g', and no address at all each get "Invalid MAC address"
    // and a prompt, and leave no record.
    for (const QByteArray bad : {"m 00-1a-2b-3c-4d-5", "m 00-1a-2b-3c-4d-5g", "m zz"}) {
        SCOPED_TRACE(bad.constData());
        Bench bench(quick());
        bench.toBootLoader();
        EXPECT_TRUE(bench.send(bad + "\r").endsWith("Invalid MAC address\r\n[Boot]: "));
        EXPECT_TRUE(bench.model.takeRecords().isEmpty());
    }
}

TEST(SwitchModel, ProductionRunBecomesTheNextSwitchUntilTheListEndsThenAPlainOne)
{
    SwitchConfig config = quick();
    config.serials = {"SNA100", "SNA200"};
    config.serialsFromList = true;
    config.nextMs = 500;
    Bench bench(config);
    bench.toBootLoader();
    // No prompt after the answer: the terminal must not program this switch twice.
    EXPECT_TRUE(bench.send("m 00-1a-2b-3c-4d-01\r").endsWith("00:1a:2b:3c:4d:01\r\n"));
    // nextMs 500: the next switch's banner, with the list's next serial, comes exactly 500 ms
    // after the answer and not before.
    EXPECT_TRUE(bench.wait(499).isEmpty());
    EXPECT_TRUE(bench.wait(1).contains("Serial number: SNA200\r\n"));
    bench.toBootLoader();
    bench.send("m 00-1a-2b-3c-4d-02\r");
    // After the list's last serial no next switch comes. The model turns Off, marks the list done
    // and gives one notice naming that serial and asking for a power cycle.
    EXPECT_TRUE(bench.wait(10000).isEmpty());
    EXPECT_TRUE(bench.model.listDone());
    EXPECT_EQ(bench.model.state(), State::Off);
    const QList<QByteArray> notices = bench.model.takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("SNA200")) << notices[0].constData();
    EXPECT_TRUE(notices[0].contains("Power-cycle")) << notices[0].constData();

    const QList<MacRecord> records = bench.model.takeRecords();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].serial + " " + records[0].mac, "SNA100 00-1a-2b-3c-4d-01");
    EXPECT_EQ(records[1].serial + " " + records[1].mac, "SNA200 00-1a-2b-3c-4d-02");

    // Power-cycled, it is a plain switch: its banner, and the login prompt without a break-in.
    bench.model.powerCycle(bench.t);
    // Past the list, the switch counts up from the last serial: SNA200 gives SNA201. Ctrl+B is not
    // sent before the login.
    EXPECT_TRUE(bench.wait(10).contains("Serial number: SNA201\r\n"));
    EXPECT_TRUE(bench.wait(10000).contains("Username: "));
    // A MAC command there gets its prompt back: no next switch comes by itself.
    bench.model.powerCycle(bench.t);
    bench.toBootLoader();
    // On a plain switch the MAC answer ends with a prompt again, since no next switch is due.
    EXPECT_TRUE(bench.send("m 00-1a-2b-3c-4d-03\r").endsWith("[Boot]: "));
}

TEST(SwitchModel, SingleSerialCountsUpForTheNextSwitch)
{
    SwitchConfig config = quick();
    config.serials = {"SW0099"};
    config.nextMs = 0;
    Bench bench(config);
    bench.toBootLoader();
    bench.send("m 00-1a-2b-3c-4d-01\r");
    // With nextMs 0 a zero wait is enough to bring the next switch. SW0099 counts up to SW0100.
    bench.wait(0);
    EXPECT_EQ(bench.model.serial(), "SW0100");
}

TEST(SwitchModel, NextSerialCountsTheTrailingNumber)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"SN0001", "SN0002"}, {"SN0009", "SN0010"}, {"A99", "A100"}, {"NODIGIT", "NODIGIT2"}};
    for (const auto &[from, to] : cases)
        EXPECT_EQ(nextSerial(from), to) << from.constData();
}

TEST(SwitchModel, LoginThenConfigurationEndsWithOk)
{
    Bench bench(quick());
    bench.wait(10000);
    const QByteArray login = bench.sendPaced({"admin", "\nsecret", "\n"});
    // The password is never echoed, though the username is.
    EXPECT_FALSE(login.contains("secret"));
    EXPECT_TRUE(login.contains("Password: "));
    EXPECT_TRUE(login.endsWith("Switch#"));

    const QByteArray config = bench.sendPaced({"configure terminal", "\nvlan 10", "\nend", "\n"});
    EXPECT_TRUE(config.contains("Switch(config)#vlan 10\r\n")) << config.constData();
    EXPECT_TRUE(config.endsWith("[OK]\r\nSwitch#")) << config.constData();
}

TEST(SwitchModel, ConfigurationWithoutEndIsConfirmedAfterAPause)
{
    SwitchConfig c = quick();
    // configIdleMs 1000: the last line is followed by 20 ms of pacing. With 900 ms more the pause
    // is 920 ms and gets no "[OK]"; 200 ms more brings it to 1120 ms and the confirmation.
    c.configIdleMs = 1000;
    Bench bench(c);
    bench.toCli();
    EXPECT_FALSE(bench.sendPaced({"vlan 10", "\nvlan 20", "\n"}).contains("[OK]"));
    EXPECT_FALSE(bench.wait(900).contains("[OK]"));
    EXPECT_TRUE(bench.wait(200).contains("[OK]\r\nSwitch#"));
    // A show command is no configuration.
    bench.send("show version\r");
    EXPECT_FALSE(bench.wait(5000).contains("[OK]"));
}

TEST(SwitchModel, ShowVersionNamesVersionAndSerial)
{
    SwitchConfig c = quick();
    c.serials = {"SNX42"};
    c.version = "7.2.1";
    Bench bench(c);
    bench.toCli();
    const QByteArray out = bench.send("sh ver\r");
    EXPECT_TRUE(out.contains("Version 7.2.1\r\n")) << out.constData();
    EXPECT_TRUE(out.contains("Serial number: SNX42\r\n")) << out.constData();
}

TEST(SwitchModel, TabCompletesCommandWords)
{
    struct Case {
        const char *name;
        QByteArray typed;
        QByteArray echoed;
    };
    // One Tab completes a word with a space only when one choice fits. "e" fits end, erase and
    // exit, so it stays. A second Tab lists the choices and reprints prompt and line. Enter on the
    // bare "show " answers "% Incomplete command.".
    const Case cases[] = {
        {"unique word", "sh\t", "show "},
        {"second word", "show v\t", "show version "},
        {"common prefix, one Tab", "e\t", "e"},
        {"two Tabs list the choices", "e\t\t", "e\r\nend  erase  exit\r\nSwitch#e"},
        {"words of a command", "co\tt\t", "configure terminal "},
        {"no such word", "zz\t", "zz"},
        {"as the terminal asks: two Tabs and Enter", "sh\t\t\r",
         "show \r\nversion  running-config  interface  mac-address\r\nSwitch#show "
         "\r\n% Incomplete command.\r\nSwitch#"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(quick());
        bench.toCli();
        EXPECT_EQ(bench.send(c.typed), c.echoed);
    }
}

TEST(SwitchModel, PrintsNoOkBeyondTheDeviceTextsThatCarryIt)
{
    Bench bench(quick());
    // "help" is typed inside the break window, before Ctrl+B. toBootLoader then checks that the
    // line did not close the window.
    bench.send("help\r");
    bench.toBootLoader();
    bench.sendPaced({"help", "\nprintenv", "\nsetenv a b", "\nm 00-1a-2b-3c-4d-5e", "\nT",
                     "\nupgrade bios", "\n"});
    bench.wait(2000);
    bench.model.powerCycle(bench.t);
    bench.send("\x02");
    bench.sendPaced({"upgrade os", "\n"});
    bench.wait(2000);
    bench.send("\x05");
    bench.toCli();
    bench.sendPaced({"show version", "\nshow running-config", "\nsh\t\t", "\r",
                     "\nerase startup-config", "\nexit", "\n"});
    bench.wait(5000);

    // With the one upgrade message removed, "OK" must appear nowhere in a run through every state.
    // The default version must not show ".2.".
    QByteArray rest = bench.seen;
    rest.replace("System upgrade OK,Please reboot device now", "");
    EXPECT_TRUE(bench.seen.contains("System upgrade OK"));
    EXPECT_FALSE(rest.contains("OK")) << rest.constData();
    EXPECT_FALSE(rest.contains(".2.")) << rest.constData();
}
