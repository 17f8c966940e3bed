// The two bench jobs from start to end, as an operator runs them through the X server: the
// port opened from the port box, machine control switched on with the mouse, the message
// boxes answered with the keyboard; the simulated switch on the line, relayed from the
// pseudo-terminal the program opened as COM1 (both directions recorded).
//   Upgrade: BIOS and OS scripts at the boot prompts, the test configuration after the
//   restart; the switch receives the scripts line by line and ends at its prompt.
//   MAC: Esc switches MAC programming on; switch after switch gets the next address of the
//   list; the report agrees with the simulator's own record, row by row.
// scripts/windows.sh runs these against the Windows program under Wine too.
// Rehearsal: the MAC course against a switch's recorded console (a new model's log, GB18030
// with Chinese text and CR line ends) replayed by the simulator, one switch after another.

#include "realinput/RealWindow.h"
#include "support/LineMonitor.h"
#include "support/SwitchProcess.h"
#include "support/UpgradeJob.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>

namespace bt::test
{
namespace
{

const QString kAppTitle = QStringLiteral("串口通信");
const QString kQuestionTitle = QStringLiteral("Orvella串口通信2012");

class Courses : public RealWindow
{
protected:
    void TearDown() override
    {
        if (HasFailure() && monitor) {
            std::fprintf(stderr, "switch received:\n%s\nswitch printed:\n%s\n",
                         visible(linesOf(monitor->toSwitch())).c_str(),
                         monitor->fromSwitch().constData());
        }
        monitor.reset();
        sim.reset();
        RealWindow::TearDown();
    }

    // The port open and machine control on, as the operator does it; then the simulator is
    // started (it powers on) and put on the line.
    void startJob(const QStringList &simArgs)
    {
        openPort();
        if (HasFatalFailure())
            return;
        const QImage before = grab();
        click(Ctl::Mode);
        ASSERT_FALSE(waitChange(before, rect(Ctl::Mode), 20).isNull())
            << "the mode button did not change";
        sim = std::make_unique<SwitchProcess>(QStringLiteral(BENCHTERM_SWITCHSIM), simArgs);
        ASSERT_TRUE(sim->ok()) << "the simulated switch did not start";
        monitor = std::make_unique<LineMonitor>(*pty, sim->fd());
    }

    // Waits for a condition while the monitor relays (the pseudo-terminal is its alone).
    static bool waitUntil(const std::function<bool()> &condition, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // The port open, machine control on and Esc: MAC programming loads the list.
    void startMacProgramming()
    {
        openPort();
        if (HasFatalFailure())
            return;
        const QImage before = grab();
        click(Ctl::Mode);
        ASSERT_FALSE(waitChange(before, rect(Ctl::Mode), 20).isNull());
        const QImage list = grab();
        x->key(QStringLiteral("Escape"));
        ASSERT_FALSE(waitChange(list).isNull()) << "Esc showed nothing";
    }

    void answer(const QString &title, const QString &keysym)
    {
        const unsigned long box = waitBox(title, kJobWaitMs);
        ASSERT_NE(box, 0u) << "no box titled " << qPrintable(title);
        answerBox(box, keysym);
    }

    static constexpr int kJobWaitMs = 90000; // a job step under Wine on a loaded machine
    std::unique_ptr<SwitchProcess> sim;
    std::unique_ptr<LineMonitor> monitor;
};

TEST_F(Courses, UpgradeRunsTheScriptsAndImportsTheTestConfiguration)
{
    for (const auto &[name, bytes] : kUpgradeScripts)
        writeFile(name, bytes);
    start();
    startJob({"--break-ms", "1500", "--config-idle-ms", "0"});
    if (HasFatalFailure())
        return;

    // The boxes in the order they come: the restart after the BIOS (the operator answers it,
    // then power-cycles the switch), the question after the OS (yes: import the test
    // configuration), the end of the job.
    answer(kAppTitle, QStringLiteral("Return"));
    if (HasFatalFailure())
        return;
    sim->process().write("power\n");
    sim->process().waitForBytesWritten(1000);
    answer(kQuestionTitle, QStringLiteral("y"));
    if (HasFatalFailure())
        return;
    answer(kAppTitle, QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] { return monitor->fromSwitch().contains("BENCH-SW#"); }, kJobWaitMs))
        << "the switch did not reach its prompt with the new host name";

    EXPECT_EQ(linesOf(monitor->toSwitch()), kUpgradeWireWithConfiguration);
    keep(settled(), QStringLiteral("done"));
}

QString serial(int i)
{
    return QStringLiteral("sn%1").arg(i, 4, 10, QChar(u'0'));
}

QString address(int i)
{
    return QStringLiteral("00-1a-2b-3c-4d-%1").arg(i, 2, 16, QChar(u'0'));
}

QList<QByteArray> rowsOf(const QByteArray &text)
{
    QList<QByteArray> rows = QByteArray(text).replace("\r\n", "\n").split('\n');
    rows.removeAll(QByteArray());
    return rows;
}

TEST_F(Courses, MacProgrammingOfThreeSwitchesAgreesWithTheSwitchesRecord)
{
    constexpr int kRows = 6;
    constexpr int kSwitches = 3;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QByteArray list, serials;
    for (int i = 0; i < kRows; ++i) {
        list +=
            (serial(i).toUpper() + u'\t' + address(i).toUpper() + QStringLiteral("\tport 0/1\n"))
                .toLatin1();
        serials += serial(i).toLatin1() + '\n';
    }
    QFile s(work.filePath(QStringLiteral("serials.txt")));
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(serials);
    s.close();
    const QString record = work.filePath(QStringLiteral("record.txt"));
    writeFile(QStringLiteral("MACautro.txt"), list);
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    start();
    // Esc in machine control switches MAC programming on (it loads the list).
    startMacProgramming();
    if (HasFatalFailure())
        return;
    sim = std::make_unique<SwitchProcess>(QStringLiteral(BENCHTERM_SWITCHSIM),
                                          QStringList{"--serials", s.fileName(), "--next-ms", "300",
                                                      "--record", record, "--break-ms", "2500",
                                                      "--version", "V5.2.9"});
    ASSERT_TRUE(sim->ok());
    monitor = std::make_unique<LineMonitor>(*pty, sim->fd());

    const auto readAll = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // A switch that booted past its boot menu before the terminal caught it is powered on
    // again by the operator.
    waitUntil(
        [&] { return !readAll(record).isEmpty() || monitor->fromSwitch().contains("Username: "); },
        kJobWaitMs);
    if (readAll(record).isEmpty()) {
        sim->process().write("power\n");
        sim->process().waitForBytesWritten(1000);
    }
    const bool done = waitUntil(
        [&] { return rowsOf(readFile(QStringLiteral("macnamac.txt"))).size() >= kSwitches; },
        kJobWaitMs * 2);
    const QList<QByteArray> report = rowsOf(readFile(QStringLiteral("macnamac.txt")));
    const QList<QByteArray> given = rowsOf(readAll(record));
    ASSERT_TRUE(done) << "report:\n"
                      << readFile(QStringLiteral("macnamac.txt")).constData() << "record:\n"
                      << readAll(record).constData();
    // Every reported row is what that switch was given, in the list's order.
    for (int i = 0; i < report.size(); ++i) {
        const QByteArray want = (serial(i) + u'\t' + address(i)).toLatin1();
        EXPECT_EQ(report[i], want) << "report row " << i;
        ASSERT_LT(i, given.size()) << "the switch record has fewer rows than the report";
        EXPECT_EQ(given[i], want) << "record row " << i;
    }
    keep(settled(), QStringLiteral("done"));
}

// The MAC course against a replayed log; apart from its switch the same course as above.
class Rehearsal : public Courses
{
};

TEST_F(Rehearsal, MacCourseAgainstANewModelsRecordedConsole)
{
    constexpr int kSwitches = 2;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // What a new model printed when it was programmed once, kept by another console program:
    // its own banner and confirmation in Chinese, CR line ends, GB18030.
    const QString recorded = QStringLiteral("\r"
                                            "新型交换机 引导程序 3.0\r"
                                            "Serial number: NEW0001\r"
                                            "BIOS BOOTING[Ctrl+B Enter BIOS]...\r"
                                            "\r"
                                            "[Boot]: m 00-aa-bb-cc-dd-01\r"
                                            "MAC地址设置成功：00:aa:bb:cc:dd:01\r");
    const QString log = work.filePath(QStringLiteral("new-model.txt"));
    QFile l(log);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.write(QStringEncoder("GB18030").encode(recorded));
    l.close();
    const QString result = work.filePath(QStringLiteral("result.txt"));

    QByteArray list;
    for (int i = 0; i < 4; ++i)
        list +=
            (serial(i).toUpper() + u'\t' + address(i).toUpper() + QStringLiteral("\tport 0/1\n"))
                .toLatin1();
    writeFile(QStringLiteral("MACautro.txt"), list);
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    start();
    startMacProgramming();
    if (HasFatalFailure())
        return;
    // Each switch of the run is the log played again.
    sim = std::make_unique<SwitchProcess>(
        QStringLiteral(BENCHTERM_SWITCHSIM),
        QStringList{"--replay", log, "--result", result, "--next-ms", "300"});
    ASSERT_TRUE(sim->ok());
    monitor = std::make_unique<LineMonitor>(*pty, sim->fd());
    // The replayed switch is off until the operator powers it on.
    sim->process().write("power\n");
    sim->process().waitForBytesWritten(1000);

    const bool done = waitUntil(
        [&] { return rowsOf(readFile(QStringLiteral("macnamac.txt"))).size() >= kSwitches; },
        kJobWaitMs);
    QFile r(result);
    const QByteArray report = r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray();
    ASSERT_TRUE(done) << "report:\n"
                      << readFile(QStringLiteral("macnamac.txt")).constData() << "result:\n"
                      << report.constData();
    const QList<QByteArray> rows = rowsOf(readFile(QStringLiteral("macnamac.txt")));
    for (int i = 0; i < kSwitches; ++i)
        EXPECT_EQ(rows[i], (serial(i) + u'\t' + address(i)).toLatin1()) << "report row " << i;
    // The new model's confirmation came with each address the terminal sent.
    for (int i = 0; i < kSwitches; ++i) {
        const QByteArray confirmation = QStringEncoder("GB18030").encode(
            QStringLiteral("MAC地址设置成功：") + QString(address(i)).replace(u'-', u':'));
        EXPECT_TRUE(monitor->fromSwitch().contains(confirmation)) << "switch " << i;
    }
    EXPECT_TRUE(report.contains("result: PASSED")) << report.constData();
    keep(settled(), QStringLiteral("done"));
}

} // namespace
} // namespace bt::test
