// The upgrade job in machine control: for each stage of the job and each console text,
// what goes to the switch, which flags hold afterwards and which boxes the operator sees;
// the watchdog; scripts that are missing; events that arrive while the job waits.

#include "fakes/DuringYield.h"
#include "fakes/Rig.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// Console texts the switch prints, as one receive event delivers them; a row may join two of them
// with CR LF so that both rules meet in one event and the test shows which one wins.
const QString kBooting = QStringLiteral("BIOS BOOTING[Ctrl+B Enter BIOS]...");
const QString kPrompt = QStringLiteral("[Boot]: ");
const QString kBiosDone = QStringLiteral("BIOS upgrade successfully done!");
const QString kPowerCycle = QStringLiteral("Please TURN OFF the power and RESTART again.");
const QString kSystemOk = QStringLiteral("System upgrade OK,Please reboot device now");
const QString kCtrlE = QStringLiteral("Ctrl+E to RESTART again.");

// The box texts are compared whole with EXPECT_EQ, so any change to the wording the sequencer
// shows must be made here too.
const QString kBoxRestart =
    QStringLiteral("bios升级完毕！\r\n下一步，准备升级os文件，请打开wftp32设置OS文件的ftp下载地址；"
                   "\r\n并将与电脑链接的网线与交换机的网管端口相连！\r\n请人工重启交换机!");
const QString kBoxQuestion =
    QStringLiteral("\r\n重启交换机后，在恢复人工控制之前，是否导入配置文件？");
const QString kBoxDone =
    QStringLiteral("os升级完毕并且已经导入测试配置文件！\r\n同时转换为人工控制。");
// Label1 shows this caption once the watchdog fires; until then it keeps the running caption of
// the script.
const QString kWatchdog = QStringLiteral("自动升级失败，请重新设置，然后再试！");

// The scripts of every test: two lines each, with CR LF line ends.
const QStringList kBiosLines{"bios1", "\nbios2"};
// Each piece of a script is written only once a CR ends it, so later pieces start with the LF of
// the CR LF before them, and the LF after the last CR is never sent.
const QStringList kOsLines{"os1", "\nos2"};
const QStringList kTestLines{"cfg1", "\nend"};

// One bit per upgrade flag of the Session, so a whole stage fits in one int that EXPECT_EQ can
// compare and print.
enum Flag {
    Rongchuobs = 1,
    Holdbios = 2,
    Biosos = 4,
    Rongchuoos = 8,
    Holdos = 16,
    Configbo = 32,
    Configrestart = 64,
};

// The stages of the usual course.
constexpr int A = 0;
// B to F each add one flag to the stage before: B=1, C=3, D=7, E=15, F=31.
constexpr int B = Rongchuobs;
constexpr int C = B | Holdbios;
constexpr int D = C | Biosos;
constexpr int E = D | Rongchuoos;
constexpr int F = E | Holdos;
// G is not built from F: once the OS stage ends, the hold and bios flags are down and only the two
// break-in flags and Configbo remain (1|8|32 = 41); H adds Configrestart (105).
constexpr int G = Rongchuobs | Rongchuoos | Configbo;
constexpr int H = G | Configrestart;

// Every flag is written, so a flag missing from the mask is set to false rather than left as it
// was.
void setFlags(Session &f, int flags)
{
    f.upgrade.rongchuobs = flags & Rongchuobs;
    f.upgrade.holdbios = flags & Holdbios;
    f.upgrade.biosos = flags & Biosos;
    f.upgrade.rongchuoos = flags & Rongchuoos;
    f.upgrade.holdos = flags & Holdos;
    f.upgrade.configbo = flags & Configbo;
    f.upgrade.configrestart = flags & Configrestart;
}

// The inverse of setFlags, reading the same seven fields; any other upgrade field is not seen.
int flagsOf(const Session &f)
{
    return (f.upgrade.rongchuobs ? Rongchuobs : 0) | (f.upgrade.holdbios ? Holdbios : 0) |
           (f.upgrade.biosos ? Biosos : 0) | (f.upgrade.rongchuoos ? Rongchuoos : 0) |
           (f.upgrade.holdos ? Holdos : 0) | (f.upgrade.configbo ? Configbo : 0) |
           (f.upgrade.configrestart ? Configrestart : 0);
}

// Only the text of each write, in the order written; the times in rig.port.writes() are dropped
// here and read directly where pacing is checked.
QStringList writesOf(const Rig &rig)
{
    QStringList w;
    for (const PortWrite &p : rig.port.writes())
        w << p.text;
    return w;
}

// A rig in machine control (as the mode button leaves it) with the three scripts in place.
void machineControl(Rig &rig, int flags)
{
    rig.load();
    rig.openPort();
    rig.writeFile("BIOS.txt", "bios1\r\nbios2\r\n");
    rig.writeFile("OS.txt", "os1\r\nos2\r\n");
    rig.writeFile("test.txt", "cfg1\r\nend\r\n");
    // Setting ctrlb and the option caption together makes machine control; Step checks both again
    // to tell whether control went back to the operator.
    Session &f = rig.session();
    f.mode.ctrlb = true;
    rig.option2.setCaption(QStringLiteral("机"));
    setFlags(f, flags);
}

// Which of the three box texts a row expects; None means that no box at all may appear.
enum class Box { None, Restart, Question, Done };

// before and after are Flag masks; answer is what any box shown during the receive event returns;
// writes is what writesOf must give afterwards.
struct StepCase {
    const char *name;
    int before;
    QString text; // what the switch prints, one receive event
    Answer answer;
    QStringList writes;
    int after;
    Box box;
    bool manualAfter; // control handed back to the operator
    bool viewCleared;
};

class Step : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(Step, ReactsToTheConsole)
{
    const StepCase &c = GetParam();
    Rig rig;
    machineControl(rig, c.before);
    Session &f = rig.session();
    // The answer is set before the text arrives, because any box appears inside the receive event
    // itself.
    rig.dialogs.answer(c.answer);

    rig.port.receive(c.text);

    EXPECT_EQ(writesOf(rig), c.writes);
    EXPECT_EQ(flagsOf(f), c.after);
    std::vector<QString> boxes;
    for (const ShownBox &b : rig.dialogs.shown())
        boxes.push_back(b.text);
    // Text, buttons and title are each checked; the question is the only Yes/No box and has a
    // title of its own.
    switch (c.box) {
    case Box::None:
        EXPECT_TRUE(boxes.empty());
        break;
    case Box::Restart:
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], kBoxRestart);
        EXPECT_EQ(rig.dialogs.shown()[0].buttons, Buttons::Ok);
        EXPECT_EQ(rig.dialogs.shown()[0].title, QStringLiteral("串口通信"));
        break;
    case Box::Question:
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], kBoxQuestion);
        EXPECT_EQ(rig.dialogs.shown()[0].buttons, Buttons::YesNo);
        EXPECT_EQ(rig.dialogs.shown()[0].title, QStringLiteral("Orvella串口通信2012"));
        break;
    case Box::Done:
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], kBoxDone);
        EXPECT_EQ(rig.dialogs.shown()[0].buttons, Buttons::Ok);
        EXPECT_EQ(rig.dialogs.shown()[0].title, QStringLiteral("串口通信"));
        break;
    }
    EXPECT_EQ(!f.mode.ctrlb, c.manualAfter);
    EXPECT_EQ(rig.option2.caption(), c.manualAfter ? QStringLiteral("人") : QStringLiteral("机"));
    // Where a row says the view is cleared it must end empty; otherwise it holds exactly the text
    // of the one receive event.
    if (c.viewCleared)
        EXPECT_EQ(rig.view1.text(), QString());
    else
        EXPECT_EQ(rig.view1.text(), c.text);
    // Every line written is followed by a cleared transmit count, except the CR LF after
    // the last box, which is written alone.
    const int expectedClears = int(c.writes.size()) - (c.box == Box::Done ? 1 : 0);
    // For example H_OkFinishes writes one CR LF and shows the Done box: 1 − 1 gives 0 clears.
    EXPECT_EQ(rig.port.clears(), expectedClears);
}

const QStringList kNothing;
// The Ctrl+B byte, and below the Ctrl+E byte, as the only write.
const QStringList kCtrlBOnly{"\x02"};
const QStringList kCtrlEOnly{"\x05"};

// When a rule fires without the break-in before it, only the flag of that rule is set: A with
// booting and prompt together ends at Holdbios rather than C, D with the prompt at D|Holdos
// without Rongchuoos, and a power cycle seen at A at Biosos alone.
INSTANTIATE_TEST_SUITE_P(
    Rules, Step,
    ::testing::Values(
        StepCase{"A_BreakIn", A, kBooting, Answer::Ok, kCtrlBOnly, B, Box::None, false, false},
        StepCase{"A_BootingAndPromptSendsOnlyTheBiosScript", A, kBooting + "\r\n" + kPrompt,
                 Answer::Ok, kBiosLines, Holdbios, Box::None, false, true},
        StepCase{"B_PromptSendsTheBiosScript", B, kPrompt, Answer::Ok, kBiosLines, C, Box::None,
                 false, true},
        StepCase{"B_SecondBootingSendsNothing", B, kBooting, Answer::Ok, kNothing, B, Box::None,
                 false, false},
        StepCase{"C_BiosDone", C, kBiosDone, Answer::Ok, kNothing, D, Box::None, false, true},
        StepCase{"C_PowerCycleTellsTheOperator", C, kBiosDone + "\r\n" + kPowerCycle, Answer::Ok,
                 kNothing, D, Box::Restart, false, true},
        StepCase{"A_BiosDoneIgnoredBeforeTheScript", A, kBiosDone, Answer::Ok, kNothing, A,
                 Box::None, false, false},
        StepCase{"A_PowerCycleCountsInAnyStage", A, kPowerCycle, Answer::Ok, kNothing, Biosos,
                 Box::Restart, false, true},
        StepCase{"D_SecondBreakIn", D, kBooting, Answer::Ok, kCtrlBOnly, E, Box::None, false,
                 false},
        StepCase{"D_PromptSendsTheOsScript", D, kPrompt, Answer::Ok, kOsLines, D | Holdos,
                 Box::None, false, true},
        StepCase{"E_PromptSendsTheOsScript", E, kPrompt, Answer::Ok, kOsLines, F, Box::None, false,
                 true},
        StepCase{"F_PromptAgainSendsNothing", F, kPrompt, Answer::Ok, kNothing, F, Box::None, false,
                 false},
        StepCase{"F_SystemOkWinsOverThePrompt", F, kSystemOk + "\r\n" + kPrompt, Answer::Yes,
                 kCtrlEOnly, G, Box::Question, false, true},
        StepCase{"F_SystemOkAnsweredNoHandsBack", F, kSystemOk, Answer::No, kCtrlEOnly,
                 Rongchuobs | Rongchuoos, Box::Question, true, true},
        StepCase{"C_CtrlETextEndsTheOsStage", C, kCtrlE, Answer::Yes, kCtrlEOnly,
                 Rongchuobs | Configbo, Box::Question, false, true},
        StepCase{"D_SystemOkBeforeTheOsScriptIsIgnored", D, kSystemOk, Answer::Yes, kNothing, D,
                 Box::None, false, false},
        StepCase{"G_LoginSendsTheTestConfiguration", G, QStringLiteral("\r\nUsername: "),
                 Answer::Ok, kTestLines, H, Box::None, false, false},
        StepCase{"G_BootingAgainSendsNothing", G, kBooting, Answer::Ok, kNothing, G, Box::None,
                 false, false},
        StepCase{"G_PromptSendsTheBiosScriptAgain", G, kPrompt, Answer::Ok, kBiosLines,
                 G | Holdbios, Box::None, false, true},
        StepCase{"H_LoginAgainSendsNothing", H, QStringLiteral("Username: "), Answer::Ok, kNothing,
                 H, Box::None, false, false},
        StepCase{"H_OkFinishes", H, QStringLiteral("end\r\n[OK]\r\n"), Answer::Ok,
                 QStringList{"\r\n"}, Rongchuobs | Rongchuoos, Box::Done, true, true}),
    [](const ::testing::TestParamInfo<StepCase> &row) { return row.param.name; });

TEST(UpgradeSequencer, TheRunningCaptionAndFontSizeOfEachScript)
{
    Rig rig;
    machineControl(rig, B);
    rig.port.receive(kPrompt);
    // Sending the BIOS script sets the running caption at font size 20, starts the timer3 watchdog
    // and sets receive.outs.
    EXPECT_EQ(rig.label1.caption(), QStringLiteral("正在升级BIOS 文件------"));
    EXPECT_EQ(rig.label1.fontSize(), 20);
    EXPECT_TRUE(rig.timer3.isEnabled());
    EXPECT_TRUE(rig.session().receive.outs);

    // The same rig is moved straight to E, so the next prompt takes the OS rule while all other
    // state stays from the BIOS send.
    setFlags(rig.session(), E);
    rig.port.receive(kPrompt);
    EXPECT_EQ(rig.label1.caption(), QStringLiteral("正在升级OS 文件------"));

    // The end of the OS stage empties the caption again and stops the watchdog.
    rig.session().upgrade.alo = 50;
    // alo is set to 50 first so that the reset to 0 at the end of the OS stage can be seen.
    rig.dialogs.answer(Answer::Yes);
    rig.port.receive(kSystemOk);
    EXPECT_EQ(rig.label1.caption(), QString());
    EXPECT_FALSE(rig.timer3.isEnabled());
    EXPECT_EQ(rig.session().upgrade.alo, 0);
}

TEST(UpgradeSequencer, ScriptLinesArePacedAndTheLastLineNeedsALineEnd)
{
    Rig rig;
    machineControl(rig, B);
    rig.writeFile("BIOS.txt", "one\r\ntwo\r\nthree");
    // With hold 2 the two writes must lie between 40 and 45 ms apart; the three-line file ends
    // without a line end, so "three" never goes out.
    rig.session().keyLine.hold = 2;
    rig.port.receive(kPrompt);

    ASSERT_EQ(writesOf(rig), (QStringList{"one", "\ntwo"}));
    const auto &w = rig.port.writes();
    EXPECT_GE(w[1].at - w[0].at, ms(40));
    EXPECT_LT(w[1].at - w[0].at, ms(45));
    // One cleared transmit count follows each of the two lines written.
    EXPECT_EQ(rig.port.clears(), 2);
}

TEST(UpgradeSequencer, NoToTheQuestionLetsThePlainPathShowWhatArrivedMeanwhile)
{
    Rig rig;
    machineControl(rig, F);
    rig.dialogs.answer(Answer::No);
    // The switch prints while the question box is still open; this text must not be lost.
    rig.dialogs.whileOpen([&] { rig.port.feed(QStringLiteral("Loading...")); });

    rig.port.receive(kSystemOk);

    EXPECT_FALSE(rig.session().mode.ctrlb);
    EXPECT_FALSE(rig.option2.value());
    EXPECT_EQ(rig.view1.text(), QStringLiteral("Loading..."));
    // After No, control goes back to the operator, the plain receive path shows what arrived in
    // view1, and nothing is left unread at the port.
    EXPECT_EQ(rig.port.charsAvailable(), 0);
}

TEST(UpgradeSequencer, AfterTheConfigurationIsAcceptedThePlainPathRuns)
{
    Rig rig;
    machineControl(rig, H);
    rig.dialogs.whileOpen([&] { rig.port.feed(QStringLiteral("\r\nSwitch>")); });

    // The Done box shows and only CR LF goes out; the prompt that came while the box was open then
    // appears in view1 once control is manual again.
    rig.port.receive(QStringLiteral("[OK]"));

    EXPECT_EQ(writesOf(rig), QStringList{"\r\n"});
    EXPECT_FALSE(rig.session().mode.ctrlb);
    EXPECT_EQ(rig.option2.caption(), QStringLiteral("人"));
    EXPECT_EQ(rig.view1.text(), QStringLiteral("\r\nSwitch>"));
}

TEST(UpgradeSequencer, WatchdogWarnsAtThe121stTickAndTheJobGoesOn)
{
    Rig rig;
    machineControl(rig, B);
    rig.port.receive(kPrompt);
    ASSERT_TRUE(rig.timer3.isEnabled());

    // timer3 ticks once a second and alo counts its ticks: the extra half second puts the clock
    // between two ticks, so 120 ticks have passed and the caption is still unchanged.
    rig.clock.runFor(ms(120 * 1000 + 500));
    EXPECT_EQ(rig.session().upgrade.alo, 120);
    EXPECT_EQ(rig.label1.caption(), QStringLiteral("正在升级BIOS 文件------"));

    // The 121st tick replaces the caption, stops timer3 and zeroes alo, but the stage flags stay
    // at C and the job is not undone.
    rig.clock.runFor(ms(1000));
    EXPECT_EQ(rig.timer3.ticks(), 121);
    EXPECT_EQ(rig.label1.caption(), kWatchdog);
    EXPECT_FALSE(rig.timer3.isEnabled());
    EXPECT_EQ(rig.session().upgrade.alo, 0);
    EXPECT_EQ(flagsOf(rig.session()), C);

    // After the warning, console texts still advance the job: the power cycle gives D, and booting
    // sends the second Ctrl+B.
    rig.port.receive(kPowerCycle);
    EXPECT_EQ(flagsOf(rig.session()), D);
    rig.port.receive(kBooting);
    EXPECT_EQ(writesOf(rig).last(), QStringLiteral("\x02"));
}

// A script a rule needs is missing, unreadable or empty: nothing goes out, Label1 names the
// file, the stage stays; once the file is in place, the next text from the switch goes on.
struct MissingCase {
    // stage is the Flag mask before the text arrives; file is the script the rule for text needs;
    // writesOnceFixed and afterFixed are what the next receive event gives once the file is back.
    const char *name;
    int stage;
    const char *file;
    // Unreadable leaves a directory where the file was, so the file cannot be opened; Empty leaves
    // a file of zero length.
    enum { Missing, Unreadable, Empty } how;
    QString text;
    QStringList writesOnceFixed;
    int afterFixed;
};

class MissingScript : public ::testing::TestWithParam<MissingCase>
{
};

TEST_P(MissingScript, SendsNothingSaysWhichAndGoesOnOnceFixed)
{
    const MissingCase &c = GetParam();
    Rig rig;
    machineControl(rig, c.stage);
    const QString name = QString::fromLatin1(c.file);
    // The good contents are read before the file is removed, so the same bytes can be put back
    // later.
    const QByteArray good = rig.readFile(name);
    QFile::remove(rig.path("/" + name));
    if (c.how == MissingCase::Unreadable)
        QDir(rig.dir.path()).mkdir(name);
    if (c.how == MissingCase::Empty)
        rig.writeFile(name, QByteArray());

    rig.port.receive(c.text);

    EXPECT_EQ(writesOf(rig), QStringList());
    EXPECT_EQ(flagsOf(rig.session()), c.stage);
    EXPECT_TRUE(rig.session().mode.ctrlb);
    EXPECT_TRUE(rig.label1.caption().contains(name));
    // An empty file has its own wording in the caption; a missing file and an unreadable one share
    // the other.
    EXPECT_TRUE(rig.label1.caption().contains(
        c.how == MissingCase::Empty ? QStringLiteral("是空的") : QStringLiteral("无法读取")));
    EXPECT_TRUE(rig.dialogs.shown().empty());

    QDir(rig.dir.path()).rmdir(name);
    rig.writeFile(name, good);
    // The prompt is not sent again: a bare CR LF, the next receive event, is enough for the
    // waiting rule to send the script.
    rig.port.receive(QStringLiteral("\r\n"));

    EXPECT_EQ(writesOf(rig), c.writesOnceFixed);
    EXPECT_EQ(flagsOf(rig.session()), c.afterFixed);
    EXPECT_FALSE(rig.label1.caption().contains(name));
}

// BiosEmpty starts at A with booting and prompt in one event and, as in Step, ends at Holdbios
// without Rongchuobs.
INSTANTIATE_TEST_SUITE_P(
    Scripts, MissingScript,
    ::testing::Values(
        MissingCase{"BiosMissing", B, "BIOS.txt", MissingCase::Missing, kPrompt, kBiosLines, C},
        MissingCase{"BiosUnreadable", B, "BIOS.txt", MissingCase::Unreadable, kPrompt, kBiosLines,
                    C},
        MissingCase{"BiosEmpty", A, "BIOS.txt", MissingCase::Empty, kBooting + kPrompt, kBiosLines,
                    Holdbios},
        MissingCase{"OsMissing", E, "OS.txt", MissingCase::Missing, kPrompt, kOsLines, F},
        MissingCase{"TestMissing", G, "test.txt", MissingCase::Missing,
                    QStringLiteral("Username: "), kTestLines, H}),
    [](const ::testing::TestParamInfo<MissingCase> &row) { return row.param.name; });

TEST(UpgradeSequencer, AScriptNoRuleNeedsMayBeMissing)
{
    Rig rig;
    machineControl(rig, A);
    QFile::remove(rig.path("/OS.txt"));
    QFile::remove(rig.path("/test.txt"));

    // At A, booting only needs the Ctrl+B break-in and no script, so missing OS.txt and test.txt
    // leave the caption empty.
    rig.port.receive(kBooting);

    EXPECT_EQ(writesOf(rig), kCtrlBOnly);
    EXPECT_EQ(rig.label1.caption(), QString());
}

TEST(UpgradeSequencer, BstringFollowsBiosTxtAndIsEmptyWithoutIt)
{
    Rig rig;
    machineControl(rig, A);
    // A value set earlier is not kept: each receive event reads BIOS.txt again, even when no rule
    // sends it.
    rig.session().script.bstring = QStringLiteral("a script chosen earlier\r\n");

    rig.port.receive(QStringLiteral("x"));
    EXPECT_EQ(rig.session().script.bstring, QStringLiteral("bios1\r\nbios2\r\n"));

    rig.writeFile("BIOS.txt", "edited\r\n");
    rig.port.receive(QStringLiteral("y"));
    EXPECT_EQ(rig.session().script.bstring, QStringLiteral("edited\r\n"));

    QFile::remove(rig.path("/BIOS.txt"));
    rig.port.receive(QStringLiteral("z"));
    // Without the file, bstring becomes empty and no caption is set, since no rule needed it.
    EXPECT_EQ(rig.session().script.bstring, QString());
    EXPECT_TRUE(rig.label1.caption().isEmpty()) << "no rule needed the file";
}

// The BIOS and OS scripts at the boot loader prompt are split, then the sequencer yields to
// pending events once: what splits another text meanwhile must not change what it sends.
class UpgradeScriptYield : public ::testing::TestWithParam<Resplitter>
{
};

TEST_P(UpgradeScriptYield, SendsTheScriptSplitBeforeThePass)
{
    struct Stage {
        const char *name;
        int flags;
        QStringList lines;
    };
    for (const Stage &stage : {Stage{"bios", B, kBiosLines}, Stage{"os", E, kOsLines}}) {
        SCOPED_TRACE(stage.name);
        Rig rig;
        machineControl(rig, stage.flags);
        // mark stays kNotRun unless the queued resplit runs during the pass, so the ASSERT below
        // proves the yield took place.
        size_t mark = kNotRun;
        queueResplit(rig, GetParam(), &mark);

        rig.port.receive(kPrompt);

        ASSERT_NE(mark, kNotRun);
        // The writes counted from mark must still be the whole script of the stage, split before
        // the pass.
        EXPECT_EQ(writesFrom(rig, mark), stage.lines);
    }
}

// One instance per resplitter the fakes provide, named by resplitterName.
INSTANTIATE_TEST_SUITE_P(DuringThePass, UpgradeScriptYield, ::testing::ValuesIn(resplitters()),
                         resplitterName<::testing::TestParamInfo<Resplitter>>);

TEST(UpgradeSequencer, AReceiveEventDuringTheYieldRunsAfterTheScript)
{
    Rig rig;
    machineControl(rig, B);
    // While the script waits for pending events, the switch already reports the result.
    rig.events.queue([&] { rig.port.receive(kPowerCycle); });
    size_t writesWhenBoxShown = 0;
    rig.dialogs.whileOpen([&] { writesWhenBoxShown = rig.port.writes().size(); });

    rig.port.receive(kPrompt);

    // Exactly one event pass runs while the script is sent; the power-cycle text queued for it is
    // handled only after both lines are written.
    EXPECT_EQ(rig.events.passes(), 1);
    EXPECT_EQ(writesOf(rig), kBiosLines);
    ASSERT_EQ(rig.dialogs.shown().size(), 1u);
    // The box appears only after every script line has gone out, and the flags still reach D.
    EXPECT_EQ(writesWhenBoxShown, size_t(kBiosLines.size()));
    EXPECT_EQ(flagsOf(rig.session()), D);
    EXPECT_EQ(rig.port.charsAvailable(), 0);
}

TEST(UpgradeSequencer, AReceiveEventWhileTheQuestionWaitsRunsAfterTheAnswer)
{
    Rig rig;
    machineControl(rig, F);
    rig.dialogs.answer(Answer::Yes);
    // The switch restarts fast: its login prompt arrives while the operator reads the box.
    rig.dialogs.whileOpen([&] { rig.port.receive(QStringLiteral("Username: ")); });

    rig.port.receive(kSystemOk);

    // The login prompt arriving while the question is open is handled after Yes: Ctrl+E first,
    // then the test configuration, ending at H.
    EXPECT_EQ(writesOf(rig), (QStringList{"\x05"} + kTestLines));
    EXPECT_EQ(flagsOf(rig.session()), H);
}

} // namespace
