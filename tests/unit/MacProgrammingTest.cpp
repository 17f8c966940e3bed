// MAC programming on fakes: the Esc switch that loads the list, the step's rules S, M and
// B per stage, the report and counter files, the captions, the watchdog, the refusals, the
// failure of a file write, and crash safety (a crash at every file step, and a real
// process killed in the middle of a run).

#include "automation/MacProgramming.h"
#include "fakes/DuringYield.h"
#include "fakes/MacRun.h"
#include "fakes/Rig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// ---- The switch ---------------------------------------------------------------------

TEST(MacSwitch, EscLoadsTheListAndConsumesTheKey)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(3));
    rig.load();
    Session &f = rig.session();
    f.mode.ctrlb = true;
    int key = key::Escape;
    macSwitch(f, key);

    EXPECT_EQ(key, 0);
    EXPECT_TRUE(f.mac.ctrlc);
    EXPECT_DOUBLE_EQ(f.mac.lmc, 3);
    EXPECT_EQ(f.mac.mactab.at(2, 2), address(2));
    EXPECT_EQ(rig.label1.caption(),
              QStringLiteral("MAC开始导入升级！本次还有 3 行要写入（第 1 行至第 3 行）。"));
    EXPECT_EQ(rig.window.caption(), QStringLiteral("Orvella 串口通信    3   "));

    f.mac.macbios = true;
    f.upgrade.rongchuoos = true;
    key = key::Escape;
    macSwitch(f, key);
    EXPECT_EQ(key, key::Escape) << "switching off leaves the key";
    EXPECT_FALSE(f.mac.ctrlc);
    EXPECT_TRUE(f.mac.macbios);
    EXPECT_TRUE(f.upgrade.rongchuoos);
    EXPECT_EQ(rig.label1.caption(), QStringLiteral("退出MAC导入升级！"));
    EXPECT_DOUBLE_EQ(rig.label1.fontSize(), 18);
}

struct RefusalCase {
    const char *name;
    const char *macna;
    QByteArray list; // empty: no list file
    const char *mentions;
};

class MacSwitchRefusals : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(MacSwitchRefusals, MacProgrammingStaysOff)
{
    const RefusalCase &c = GetParam();
    Rig rig;
    rig.writeFile("/macna.txt", c.macna);
    if (!c.list.isEmpty())
        rig.writeFile("\\MACautro.txt", c.list);
    startRun(rig);
    Session &f = rig.session();

    EXPECT_FALSE(f.mac.ctrlc);
    ASSERT_FALSE(rig.dialogs.shown().empty());
    EXPECT_TRUE(rig.dialogs.shown().back().text.contains(QString::fromUtf8(c.mentions)));
    EXPECT_FALSE(rig.label1.caption().startsWith(QStringLiteral("MAC开始导入升级！")));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MacSwitchRefusals,
    ::testing::Values(RefusalCase{"counterNegative", "-1", macList(3), "macna.txt"},
                      RefusalCase{"counterBeyondTable", "3001", macList(3), "macna.txt"},
                      RefusalCase{"counterNotWhole", "2.5", macList(3), "macna.txt"},
                      RefusalCase{"counterGarbled", "x7", macList(3), "不是一个数"},
                      RefusalCase{"counterEmpty", "", macList(3), "空"},
                      RefusalCase{"missingList", "0", QByteArray(), "MACautro.txt"},
                      RefusalCase{"tooManyRows", "0", macList(3001), "3000"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(MacSwitch, OnlyOneProgramAtATimeHandsOutTheRowsOfAFolder)
{
    Rig first;
    first.writeFile("/macna.txt", "0");
    first.writeFile("\\MACautro.txt", macList(5));
    Rig second;
    second.useFiles(std::make_unique<DiskFiles>(first.dir.path()));
    startRun(first);
    ASSERT_TRUE(first.session().mac.ctrlc);
    programSwitch(first);
    programSwitch(first);
    ASSERT_EQ(first.readFile("/macna.txt").trimmed(), QByteArray("2"));

    // The second program on the same folder is refused while the first is programming.
    startRun(second);
    EXPECT_FALSE(second.session().mac.ctrlc);
    ASSERT_FALSE(second.dialogs.shown().empty());
    EXPECT_TRUE(second.dialogs.shown().back().text.contains(QStringLiteral("另一个程序")));
    EXPECT_TRUE(second.port.writes().empty());

    // Once the first leaves MAC programming, the second starts at the row the counter file
    // names, not at the row it read when it started.
    int key = key::Escape;
    macSwitch(first.session(), key);
    ASSERT_FALSE(first.session().mac.ctrlc);
    key = key::Escape;
    macSwitch(second.session(), key);
    ASSERT_TRUE(second.session().mac.ctrlc);
    EXPECT_DOUBLE_EQ(second.session().mac.macna, 2);
    const QString given = programSwitch(second);
    EXPECT_EQ(given, second.session().mac.mactab.at(2, 2));
}

// ---- The step, stage by stage -------------------------------------------------------------

struct StageCase {
    const char *name;
    QStringList before; // what the switch printed first, bringing the job to its stage
    QString device;     // what the switch prints then
    QString sent;       // what the terminal writes for it
    bool macbiosAfter;
    bool rongchuoosAfter;
    double macnaAfter;
};

class MacStepStages : public ::testing::TestWithParam<StageCase>
{
};

TEST_P(MacStepStages, RuleForTheStage)
{
    const StageCase &c = GetParam();
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(3));
    startRun(rig);
    Session &f = rig.session();
    for (const QString &text : c.before)
        rig.port.receive(text);
    const size_t from = rig.port.writes().size();

    rig.port.receive(c.device);

    EXPECT_EQ(writesFrom(rig, from).join(QString()), c.sent);
    EXPECT_EQ(f.mac.macbios, c.macbiosAfter);
    EXPECT_EQ(f.upgrade.rongchuoos, c.rongchuoosAfter);
    EXPECT_DOUBLE_EQ(f.mac.macna, c.macnaAfter);
    EXPECT_TRUE(f.mac.ctrlc);
    EXPECT_EQ(rig.timer2.isEnabled(), f.mac.macbios);
}

const QString kCommand = QStringLiteral("m 00-1a-2b-3c-00-00\r\n");
// The boot loader's echo of the command, which an answer to it follows.
const QString kEcho = QStringLiteral("m 00-1a-2b-3c-00-00\r\n");
const QString kConfirmation = kEcho + QStringLiteral("MAC address: 00:1a:2b:3c:00:00\r\n");

INSTANTIATE_TEST_SUITE_P(
    Stages, MacStepStages,
    ::testing::Values(
        StageCase{"bootBannerBreaksIn", {}, kBanner, QStringLiteral("\x02"), false, true, 0},
        StageCase{"bannerAfterBreakInWaits", {kBanner}, kBanner, QString(), false, true, 0},
        StageCase{"promptSendsLowerCaseCommand", {kBanner}, kPrompt, kCommand, true, true, 0},
        StageCase{"versionWithDotTwoSendsUpperCase",
                  {kBanner},
                  QStringLiteral("Version 3.2.7\r\n") + kPrompt,
                  QStringLiteral("M ") + kCommand.mid(2),
                  true,
                  true,
                  0},
        StageCase{
            "bannerAndPromptSendOnlyTheCommand", {}, kBanner + kPrompt, kCommand, true, false, 0},
        StageCase{
            "colonFormConfirms", {kBanner, kPrompt}, kConfirmation, QString(), false, false, 1},
        StageCase{"upperCaseDoesNotConfirm",
                  {kBanner, kPrompt},
                  kEcho + QStringLiteral("MAC address: 00:1A:2B:3C:00:00\r\n"),
                  QString(),
                  true,
                  true,
                  0},
        StageCase{"hyphenFormDoesNotConfirm",
                  {kBanner, kPrompt},
                  kEcho + QStringLiteral("MAC address: 00-1a-2b-3c-00-00\r\n"),
                  QString(),
                  true,
                  true,
                  0},
        StageCase{"colonFormBeforeTheCommandWaits",
                  {kBanner},
                  QStringLiteral("00:1a:2b:3c:00:00\r\n"),
                  QString(),
                  false,
                  true,
                  0},
        StageCase{"okBeforeTheCommandConfirmsNothing",
                  {},
                  QStringLiteral("POST OK\r\n"),
                  QString(),
                  false,
                  false,
                  0},
        StageCase{"confirmationWithoutTheEchoWaits",
                  {kBanner, kPrompt},
                  QStringLiteral("MAC address: 00:1a:2b:3c:00:00\r\nOK\r\n"),
                  QString(),
                  true,
                  true,
                  0},
        StageCase{"okConfirmsAfterTheCommand",
                  {kBanner, kPrompt},
                  kEcho + QStringLiteral("OK\r\n"),
                  QString(),
                  false,
                  false,
                  1}),
    [](const auto &row) { return std::string(row.param.name); });

// ---- Runs ------------------------------------------------------------------------------------

TEST(MacRun, FiveSwitchesAreRecordedAndCounted)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(10));
    startRun(rig);
    ASSERT_FALSE(rig.exists("/macnamac.txt"));

    QByteArray report;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(programSwitch(rig), address(i));
        report += (serial(i) + u'\t' + address(i) + QStringLiteral("\r\n")).toLatin1();
        EXPECT_EQ(rig.readFile("/macnamac.txt"), report) << "switch " << i;
        EXPECT_EQ(rig.readFile("/macna.txt"), QByteArray::number(i + 1) + "\r\n");
    }
    // Rows are named by their line in the list file: row 4 is line 5.
    EXPECT_EQ(rig.window.caption(), QStringLiteral("Orvella 串口通信  已写入第 5 行的MAC地址：") +
                                        address(4) + QStringLiteral("序列号为:") + serial(4));
    EXPECT_EQ(rig.label1.caption(),
              QStringLiteral("已写入第 5 行的MAC地址：") + address(4) +
                  QStringLiteral("\r\n\r\n------序列号为:----------- --") + serial(4) +
                  QStringLiteral("\r\n\r\n本次还有 5 行要写入（第 6 行至第 10 行）。"));
    EXPECT_DOUBLE_EQ(rig.label1.fontSize(), 20);
    EXPECT_TRUE(rig.session().mac.ctrlc);
    EXPECT_TRUE(rig.dialogs.shown().empty());
    EXPECT_FALSE(rig.timer2.isEnabled());
}

TEST(MacRun, LastRowEndsTheRunWithTheCompletionMessage)
{
    Rig rig;
    rig.writeFile("/macna.txt", "2\r\n");
    rig.writeFile("\\MACautro.txt", macList(3));
    startRun(rig);

    EXPECT_EQ(programSwitch(rig), address(2));

    EXPECT_EQ(rig.readFile("/macna.txt"), QByteArray("3\r\n"));
    EXPECT_EQ(rig.readFile("/macnamac.txt"),
              (serial(2) + u'\t' + address(2) + QStringLiteral("\r\n")).toLatin1());
    ASSERT_EQ(rig.dialogs.shown().size(), 1u);
    EXPECT_EQ(
        rig.dialogs.shown()[0].text,
        QStringLiteral("请注意：MAC升级完毕，已退出MAC模式！如需继续升级MAC，请加载MAC地址。"));
    EXPECT_EQ(rig.dialogs.shown()[0].title, QStringLiteral("串口通信"));
    EXPECT_EQ(rig.dialogs.shown()[0].buttons, Buttons::Ok);
    EXPECT_FALSE(rig.session().mac.ctrlc);
    EXPECT_FALSE(rig.session().mac.macbios);
    EXPECT_FALSE(rig.session().upgrade.rongchuoos);
    EXPECT_TRUE(rig.session().mode.ctrlb);
}

// The pre-flight refuses such a row at Esc; the MAC command step still refuses a short address that
// reaches it (here put into the table after the start).
TEST(MacRun, ShortAddressStopsAndTheWatchdogSpeaksThreeSecondsLater)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(1));
    startRun(rig);
    ASSERT_TRUE(rig.session().mac.ctrlc);
    rig.session().mac.mactab.set(0, 2, QStringLiteral("00-1a-2b-3c-4d-5"));
    rig.port.receive(kPrompt);

    EXPECT_TRUE(rig.port.written().isEmpty());
    EXPECT_EQ(rig.label1.caption(),
              QStringLiteral("请注意：MAC地址错误或没有初始化文本，现已退出MAC模式！"));
    EXPECT_FALSE(rig.session().mac.ctrlc);
    EXPECT_TRUE(rig.timer2.isEnabled());

    rig.clock.runFor(ms(2900));
    EXPECT_EQ(rig.label1.caption(),
              QStringLiteral("请注意：MAC地址错误或没有初始化文本，现已退出MAC模式！"));
    rig.clock.runFor(ms(200));
    EXPECT_EQ(rig.label1.caption(), QStringLiteral("MAC地址自动化写入中断，请检查重试！"));
    EXPECT_FALSE(rig.timer2.isEnabled());
}

// At the boot prompt the MAC step splits its command, then yields to pending events once before it
// writes: what splits another text into the line table meanwhile must not change what the switch
// gets.
class MacCommandYield : public ::testing::TestWithParam<Resplitter>
{
};

TEST_P(MacCommandYield, SendsTheCommandSplitBeforeThePass)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(3));
    startRun(rig);
    ASSERT_TRUE(rig.session().mac.ctrlc);
    size_t mark = kNotRun;
    queueResplit(rig, GetParam(), &mark);

    rig.port.receive(kPrompt);

    ASSERT_NE(mark, kNotRun);
    EXPECT_EQ(writesFrom(rig, mark), (QStringList{QStringLiteral("m ") + address(0), "\r\n"}));
    EXPECT_TRUE(rig.session().mac.macbios);
}

INSTANTIATE_TEST_SUITE_P(DuringThePass, MacCommandYield, ::testing::ValuesIn(resplitters()),
                         resplitterName<::testing::TestParamInfo<Resplitter>>);

// ---- Line ends of the list ------------------------------------------------------------------

// The list of macList(n) with the line end of row i taken from ends (cycled).
QByteArray withLineEnds(int n, const std::vector<QByteArray> &ends)
{
    QList<QByteArray> rows = macList(n).split('\n');
    rows.removeLast();
    QByteArray out;
    for (int i = 0; i < rows.size(); ++i)
        out += rows[i].chopped(1) + ends[size_t(i) % ends.size()];
    return out;
}

struct LineEndCase {
    const char *name;
    std::vector<QByteArray> ends;
};

class MacListLineEnds : public ::testing::TestWithParam<LineEndCase>
{
};

// A run of four switches: what the port got, the report and Label1 after Esc.
struct RunRecord {
    QString written;
    QByteArray report;
    QString startCaption;
};

RunRecord runFourSwitches(const QByteArray &list)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", list);
    startRun(rig);
    RunRecord r;
    r.startCaption = rig.label1.caption();
    EXPECT_TRUE(rig.session().mac.ctrlc);
    EXPECT_DOUBLE_EQ(rig.session().mac.lmc, 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(programSwitch(rig), address(i));
    r.written = rig.port.written();
    r.report = rig.readFile("/macnamac.txt");
    return r;
}

TEST_P(MacListLineEnds, ProgramsExactlyLikeItsCrLfTwin)
{
    const RunRecord twin = runFourSwitches(macList(6));
    const RunRecord run = runFourSwitches(withLineEnds(6, GetParam().ends));
    EXPECT_EQ(visible(run.written), visible(twin.written));
    EXPECT_EQ(run.report, twin.report);
    // The operator is told that the line ends were read as CR LF.
    EXPECT_TRUE(run.startCaption.contains(QStringLiteral("行尾")))
        << run.startCaption.toStdString();
    EXPECT_FALSE(twin.startCaption.contains(QStringLiteral("行尾")));
}

INSTANTIATE_TEST_SUITE_P(Ends, MacListLineEnds,
                         ::testing::Values(LineEndCase{"lineFeedsOnly", {"\n"}},
                                           LineEndCase{"carriageReturnsOnly", {"\r"}},
                                           LineEndCase{"mixed", {"\n", "\r\n", "\r"}}),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- File failures -------------------------------------------------------------------------

class FailingFiles : public DiskFiles
{
public:
    FailingFiles(const QString &folder, bool counter, bool report)
        : DiskFiles(folder), m_counter(counter), m_report(report)
    {
    }
    bool replaceAtomically(const QString &path, const QString &text, QString *error) override
    {
        if (m_counter && path.endsWith(QStringLiteral("macna.txt")))
            return refuse(error);
        return DiskFiles::replaceAtomically(path, text, error);
    }
    bool append(const QString &path, const QString &text, QString *error) override
    {
        if (m_report && path.endsWith(QStringLiteral("macnamac.txt")))
            return refuse(error);
        return DiskFiles::append(path, text, error);
    }

    void setCounterFails(bool fails) { m_counter = fails; }

private:
    static bool refuse(QString *error)
    {
        if (error)
            *error = QStringLiteral("磁盘已满");
        return false;
    }
    bool m_counter;
    bool m_report;
};

struct FailureCase {
    const char *name;
    bool counter;
    bool report;
};

class MacRunWriteFailures : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(MacRunWriteFailures, TellsTheOperatorAndStops)
{
    const FailureCase &c = GetParam();
    Rig rig;
    rig.useFiles(std::make_unique<FailingFiles>(rig.dir.path(), c.counter, c.report));
    rig.writeFile("\\MACautro.txt", macList(3));
    startRun(rig);

    EXPECT_EQ(programSwitch(rig), address(0));

    Session &f = rig.session();
    EXPECT_FALSE(f.mac.ctrlc);
    EXPECT_DOUBLE_EQ(f.mac.macna, 1) << "the row was used by the switch";
    ASSERT_EQ(rig.dialogs.shown().size(), 1u);
    const QString text = rig.dialogs.shown()[0].text;
    EXPECT_EQ(rig.label1.caption(), text);
    EXPECT_EQ(text.contains(QStringLiteral("macna.txt 无法写入")), c.counter) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("macnamac.txt 无法写入")), c.report)
        << text.toStdString();
    EXPECT_TRUE(text.contains(address(0)));
    EXPECT_EQ(rig.exists("/macna.txt"), !c.counter);
    EXPECT_EQ(rig.exists("/macnamac.txt"), !c.report);

    // MAC programming is off: the next switch gets nothing.
    EXPECT_EQ(programSwitch(rig), QString());
}

INSTANTIATE_TEST_SUITE_P(Failures, MacRunWriteFailures,
                         ::testing::Values(FailureCase{"counter", true, false},
                                           FailureCase{"report", false, true},
                                           FailureCase{"both", true, true}),
                         [](const auto &row) { return std::string(row.param.name); });

// A counter write that fails keeps MAC programming off until the row this program holds
// has been written: Esc tries again before anything is sent, and the row never goes back
// to the one the file still holds.
TEST(MacCounterWriteFailure, TheRowNeverGoesBackAndEscWritesItFirst)
{
    Rig rig;
    auto files = std::make_unique<FailingFiles>(rig.dir.path(), false, false);
    FailingFiles *disk = files.get();
    rig.useFiles(std::move(files));
    rig.writeFile("\\MACautro.txt", macList(5));
    startRun(rig);
    Session &f = rig.session();
    EXPECT_EQ(programSwitch(rig), address(0));
    disk->setCounterFails(true);
    EXPECT_EQ(programSwitch(rig), address(1));
    ASSERT_FALSE(f.mac.ctrlc);
    EXPECT_EQ(rig.readFile("/macna.txt"), QByteArray("1\r\n"));

    // The disk is still at fault: Esc is refused and the next switch gets nothing.
    const size_t boxes = rig.dialogs.shown().size();
    int key = key::Escape;
    macSwitch(f, key);
    EXPECT_FALSE(f.mac.ctrlc);
    ASSERT_EQ(rig.dialogs.shown().size(), boxes + 1);
    EXPECT_TRUE(rig.dialogs.shown().back().text.contains(QStringLiteral("macna.txt")));
    EXPECT_EQ(programSwitch(rig), QString());
    EXPECT_EQ(rig.readFile("/macna.txt"), QByteArray("1\r\n"));

    // Once the row can be written, Esc writes it, and the run goes on with the next address.
    disk->setCounterFails(false);
    key = key::Escape;
    macSwitch(f, key);
    ASSERT_TRUE(f.mac.ctrlc);
    EXPECT_EQ(rig.readFile("/macna.txt"), QByteArray("2\r\n"));
    EXPECT_EQ(programSwitch(rig), address(2));
}

struct RereadCase {
    const char *name;
    const char *file; // what macna.txt holds when Esc is pressed again
    int next;         // the row programmed next
};

class MacCounterReread : public ::testing::TestWithParam<RereadCase>
{
};

TEST_P(MacCounterReread, EscTakesTheLargerOfTheFileAndTheRowHeld)
{
    const RereadCase &c = GetParam();
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(10));
    startRun(rig);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(programSwitch(rig), address(i));
    int key = key::Escape;
    macSwitch(rig.session(), key);
    ASSERT_FALSE(rig.session().mac.ctrlc);

    rig.writeFile("/macna.txt", c.file);
    key = key::Escape;
    macSwitch(rig.session(), key);
    ASSERT_TRUE(rig.session().mac.ctrlc);
    EXPECT_DOUBLE_EQ(rig.session().mac.macna, c.next);
    EXPECT_EQ(programSwitch(rig), address(c.next));
}

INSTANTIATE_TEST_SUITE_P(Files, MacCounterReread,
                         ::testing::Values(RereadCase{"fileBehind", "1\r\n", 3},
                                           RereadCase{"fileSame", "3\r\n", 3},
                                           RereadCase{"fileAhead", "6\r\n", 6}),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- Crash safety ----------------------------------------------------------------------------

struct Crash {
};

// Stops the program (throws) at the n-th write step of the counter or the report, before or
// after doing it.
class CrashingFiles : public DiskFiles
{
public:
    CrashingFiles(const QString &folder, int stepsBeforeCrash, bool afterStep)
        : DiskFiles(folder), m_left(stepsBeforeCrash), m_after(afterStep)
    {
    }
    bool replaceAtomically(const QString &path, const QString &text, QString *error) override
    {
        return step(path, [&] { return DiskFiles::replaceAtomically(path, text, error); });
    }
    bool append(const QString &path, const QString &text, QString *error) override
    {
        return step(path, [&] { return DiskFiles::append(path, text, error); });
    }

private:
    template <typename F> bool step(const QString &path, F write)
    {
        const bool jobFile = path.endsWith(QStringLiteral("/macna.txt")) ||
                             path.endsWith(QStringLiteral("/macnamac.txt"));
        if (!jobFile || m_left-- != 0)
            return write();
        if (m_after)
            write();
        throw Crash{};
    }
    int m_left;
    bool m_after;
};

// The counter file as it must always be: one whole number.
bool counterParses(const QString &folder, long long *value)
{
    QFile file(folder + QStringLiteral("/macna.txt"));
    if (!file.exists()) {
        *value = 0;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    *value = file.readAll().trimmed().toLongLong(&ok);
    return ok;
}

TEST(MacCrashSafety, CrashAtEveryFileStepNeverHandsAnAddressOutTwice)
{
    constexpr int kSwitches = 5;
    constexpr int kSteps = 2 * kSwitches; // counter and report per switch
    for (int crashAt = 0; crashAt <= kSteps; ++crashAt) {
        for (bool after : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "crash at step " << crashAt << (after ? " after" : " before"));
            QTemporaryDir disk;
            QFile list(disk.path() + QStringLiteral("/MACautro.txt"));
            ASSERT_TRUE(list.open(QIODevice::WriteOnly));
            list.write(macList(kSwitches + 3));
            list.close();

            std::map<QString, std::set<int>> handedTo; // address -> switches that got it
            std::map<int, QString> finalAddress;       // switch -> address it keeps
            int nextSwitch = 0;
            bool crashed = false;
            {
                Rig rig;
                rig.useFiles(std::make_unique<CrashingFiles>(disk.path(), crashAt, after));
                startRun(rig);
                try {
                    for (; nextSwitch < kSwitches; ++nextSwitch) {
                        QString given;
                        try {
                            programSwitch(rig, &given);
                        } catch (const Crash &) {
                            if (!given.isEmpty())
                                handedTo[given].insert(nextSwitch);
                            throw;
                        }
                        handedTo[given].insert(nextSwitch);
                        finalAddress[nextSwitch] = given;
                    }
                } catch (const Crash &) {
                    crashed = true;
                }
            }
            long long counter = -1;
            ASSERT_TRUE(counterParses(disk.path(), &counter));
            EXPECT_EQ(crashed, crashAt < kSteps);

            // Restart on the same disk. A send the crash left unconfirmed is shown to the
            // operator, who skips it: the switch that was on the line gets the next row.
            Rig rig;
            rig.useFiles(std::make_unique<DiskFiles>(disk.path()));
            rig.dialogs.answer(Answer::Yes);
            startRun(rig);
            ASSERT_TRUE(rig.session().mac.ctrlc) << rig.dump();
            for (; nextSwitch < kSwitches; ++nextSwitch) {
                const QString a = programSwitch(rig);
                handedTo[a].insert(nextSwitch);
                finalAddress[nextSwitch] = a;
            }
            for (const auto &[a, switches] : handedTo)
                EXPECT_EQ(switches.size(), 1u) << a.toStdString() << " went to several switches";
            std::set<QString> kept;
            for (const auto &[s, a] : finalAddress)
                kept.insert(a);
            EXPECT_EQ(kept.size(), size_t(kSwitches));
            ASSERT_TRUE(counterParses(disk.path(), &counter));
            EXPECT_GE(counter, kSwitches);
        }
    }
}

// A real process running MAC programming with the real files is killed at random moments
// and started again on the same folder each time, as an operator would after a power cut.
// Through all rounds the counter always parses, every report line is whole, no row (and so
// no MAC address) is reported twice, and the counter never falls behind the report. The lock
// of the killed process is stale and taken over by the next one.
TEST(MacCrashSafety, KilledProcessLeavesConsistentCounterAndReport)
{
    constexpr int kRounds = 50;
    constexpr int kRows = 3000;
    QRandomGenerator random(20261213);
    QTemporaryDir disk;
    {
        QFile list(disk.path() + QStringLiteral("/MACautro.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(macList(kRows));
    }
    int killedMidRun = 0;
    int rounds = 0;
    long long lastCounter = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never cleans up: its own temporary folder goes inside the disk.
            ::setenv("TMPDIR", disk.path().toLocal8Bit().constData(), 1);
            Rig rig;
            rig.useFiles(std::make_unique<DiskFiles>(disk.path()));
            // The send a kill left unconfirmed is skipped.
            rig.dialogs.answer(Answer::Yes);
            startRun(rig);
            while (rig.session().mac.ctrlc)
                programSwitch(rig);
            ::_exit(rig.dialogs.shown().empty() ? 0 : 3);
        }
        // Once the child is under way (its first switch counted, which takes longer on a
        // slow or instrumented build), it is killed at a random moment of its run.
        QElapsedTimer started;
        started.start();
        int status = 0;
        bool reaped = false;
        long long seen = -1;
        while (started.elapsed() < 10000 &&
               !(counterParses(disk.path(), &seen) && seen > lastCounter)) {
            if (::waitpid(child, &status, WNOHANG) == child) {
                reaped = true;
                break;
            }
            ::usleep(2000);
        }
        if (!reaped) {
            ::usleep(useconds_t(random.bounded(60000)));
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }

        long long counter = -1;
        ASSERT_TRUE(counterParses(disk.path(), &counter));
        // A child that ended by itself either finished the whole list (a fast machine) or
        // was refused (the lock or the counter): the latter is a fault.
        const bool finished = !WIFSIGNALED(status) && counter == kRows;
        ASSERT_TRUE(WIFSIGNALED(status) || finished) << "exit status " << WEXITSTATUS(status);
        ASSERT_GE(counter, lastCounter) << "the counter went back";
        killedMidRun += counter > lastCounter && counter < kRows;
        lastCounter = counter;

        QFile report(disk.path() + QStringLiteral("/macnamac.txt"));
        QByteArray bytes;
        if (report.open(QIODevice::ReadOnly))
            bytes = report.readAll();
        ASSERT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast(); // after the last line end
        long long previousRow = -1;
        for (const QByteArray &line : lines) {
            ASSERT_TRUE(line.endsWith('\r') && line.count('\t') == 1)
                << "a torn report line: " << line.toStdString();
            const int row = line.left(line.indexOf('\t')).mid(2).toInt();
            ASSERT_GT(row, previousRow) << "row " << row << " reported twice or out of order";
            EXPECT_EQ(line, (serial(row) + u'\t' + address(row) + u'\r').toLatin1());
            previousRow = row;
        }
        // The counter is never behind the report. A kill between the counter write and the
        // report append leaves that row unreported and never used again: at most one such
        // row per kill so far.
        EXPECT_GE(counter, previousRow + 1);
        EXPECT_LE(counter - lines.size(), round + 1);
        ++rounds;
        if (finished)
            break;
    }
    EXPECT_GT(killedMidRun, rounds / 2) << "few rounds were killed in the middle of the run";
}

// Two programs on one folder, the second a real process: it holds MAC programming, and
// this one's Esc is refused with the reason; once it leaves (or is killed and its lock goes
// stale) this one starts at the row the counter file names.
struct HolderCase {
    const char *name;
    bool killed; // SIGKILL instead of leaving MAC programming with Esc and exiting
};

class MacSwitchOtherProcess : public ::testing::TestWithParam<HolderCase>
{
};

TEST_P(MacSwitchOtherProcess, RefusesWhileItProgramsAndStartsOnceItIsGone)
{
    QTemporaryDir disk;
    {
        QFile list(disk.path() + QStringLiteral("/MACautro.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(macList(10));
    }
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", disk.path().toLocal8Bit().constData(), 1);
        Rig rig;
        rig.useFiles(std::make_unique<DiskFiles>(disk.path()));
        startRun(rig);
        const bool on = rig.session().mac.ctrlc && !programSwitch(rig).isEmpty();
        const char ready = on ? '1' : '0';
        if (::write(fromChild[1], &ready, 1) != 1 || !on)
            ::_exit(2);
        char command = 0;
        if (::read(toChild[0], &command, 1) == 1 && command == 'q') {
            int key = key::Escape;
            macSwitch(rig.session(), key); // leaves MAC programming: the lock is released
            ::_exit(rig.session().mac.ctrlc ? 4 : 0);
        }
        ::_exit(5);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    char ready = 0;
    ASSERT_EQ(::read(fromChild[0], &ready, 1), 1);
    ASSERT_EQ(ready, '1') << "the other program could not start MAC programming";

    Rig rig;
    rig.useFiles(std::make_unique<DiskFiles>(disk.path()));
    startRun(rig);
    EXPECT_FALSE(rig.session().mac.ctrlc);
    ASSERT_FALSE(rig.dialogs.shown().empty());
    const QString told = rig.dialogs.shown().back().text;
    EXPECT_TRUE(told.contains(QStringLiteral("另一个程序"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::number(child))) << "names the process";
    EXPECT_TRUE(rig.port.writes().empty());

    int status = 0;
    if (GetParam().killed) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    } else {
        ASSERT_EQ(::write(toChild[1], "q", 1), 1);
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(toChild[1]);
    ::close(fromChild[0]);

    int key = key::Escape;
    macSwitch(rig.session(), key);
    ASSERT_TRUE(rig.session().mac.ctrlc);
    EXPECT_DOUBLE_EQ(rig.session().mac.macna, 1) << "the other program used row 0";
    EXPECT_EQ(programSwitch(rig), address(1));
}

INSTANTIATE_TEST_SUITE_P(Holders, MacSwitchOtherProcess,
                         ::testing::Values(HolderCase{"leavesAndExits", false},
                                           HolderCase{"killed", true}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
