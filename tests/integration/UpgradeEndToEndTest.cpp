// A whole BIOS and OS upgrade of the simulated switch, run by the real window offscreen:
// machine control on, the switch powered on, and from then on only the operator's answers.
// The test sits on the wire between the terminal and the simulator (a pseudo-terminal it
// holds on the terminal's side, relayed to the simulator's device) and checks what the
// switch received, line by line. The log the terminal kept of the job, replayed by the
// simulator as the switch, takes the terminal through the same job.

#include "support/Harness.h"
#include "support/LineMonitor.h"
#include "support/Pty.h"
#include "support/SwitchProcess.h"
#include "support/UpgradeJob.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#ifdef BENCHTERM_SWITCHSIM

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace bt;
using namespace bt::test;

namespace
{

const QString kBoxRestart =
    QStringLiteral("bios升级完毕！\r\n下一步，准备升级os文件，请打开wftp32设置OS文件的ftp下载地址；"
                   "\r\n并将与电脑链接的网线与交换机的网管端口相连！\r\n请人工重启交换机!");
const QString kBoxQuestion =
    QStringLiteral("\r\n重启交换机后，在恢复人工控制之前，是否导入配置文件？");
const QString kBoxDone =
    QStringLiteral("os升级完毕并且已经导入测试配置文件！\r\n同时转换为人工控制。");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct UpgradeRun {
    std::unique_ptr<Pty> pty;
    std::unique_ptr<Harness> h;
    std::unique_ptr<SwitchProcess> sim;
    std::unique_ptr<LineMonitor> monitor;
};

// The window on COM5, its scripts in place and the port open; machine control switched on
// with the mouse; then the switch is powered on (the simulated switch starts powered; a
// replayed one is powered on here).
void startUpgrade(UpgradeRun &r, Answer question, const QStringList &replay = {})
{
    r.pty = std::make_unique<Pty>();
    ASSERT_TRUE(r.pty->ok());
    qputenv("BENCHTERM_COM5", r.pty->devicePath().toLocal8Bit());
    r.h = std::make_unique<Harness>();
    Harness &h = *r.h;
    for (const auto &[name, bytes] : kUpgradeScripts)
        writeFile(h.path(u'/' + name), bytes);
    h.openPort(5, {Answer::Yes});
    Session &f = h.window->form().session();
    ASSERT_TRUE(f.ui.MSComm1.isOpen()) << h.journal.dump();

    QTest::mouseClick(h.window->option2(), Qt::LeftButton);
    h.pump(20);
    ASSERT_TRUE(f.mode.ctrlb) << "machine control" << h.journal.dump();
    ASSERT_EQ(f.ui.Option2.caption(), QStringLiteral("机"));

    // The operator's answers, in the order the boxes come.
    h.dialogs.answer(Answer::Ok);
    h.dialogs.answer(question);
    h.dialogs.answer(Answer::Ok);

    r.sim = std::make_unique<SwitchProcess>(
        QStringLiteral(BENCHTERM_SWITCHSIM),
        replay.isEmpty()
            ? QStringList{"--break-ms", "1500", "--restart-ms", "500", "--config-idle-ms", "0"}
            : replay);
    ASSERT_TRUE(r.sim->ok());
    r.monitor = std::make_unique<LineMonitor>(*r.pty, r.sim->fd());
    if (!replay.isEmpty())
        r.sim->signal(SIGUSR1);
}

void finish(UpgradeRun &r)
{
    r.monitor.reset();
    r.sim.reset();
    r.h.reset();
    r.pty.reset();
    unsetenv("BENCHTERM_COM5");
}

TEST(UpgradeEndToEnd, YesRunsTheWholeJobAndImportsTheTestConfiguration)
{
    UpgradeRun r;
    startUpgrade(r, Answer::Yes);
    if (HasFatalFailure())
        return finish(r);
    Harness &h = *r.h;
    Session &f = h.window->form().session();

    const bool done = h.waitFor([&] { return !f.mode.ctrlb; }, 30000);
    // What else the switch says after the job (its CLI prompt after the final CR LF).
    h.pump(300);
    const QList<QByteArray> got = linesOf(r.monitor->toSwitch());
    const std::string trace = "\nswitch received:\n" + visible(got) + "switch printed:\n" +
                              r.monitor->fromSwitch().toStdString() + h.journal.dump();
    ASSERT_TRUE(done) << trace;

    EXPECT_EQ(got, kUpgradeWireWithConfiguration) << trace;

    ASSERT_EQ(h.dialogs.shown().size(), 4u) << trace; // the baud rate, then the job's three
    EXPECT_EQ(h.dialogs.shown()[1].text, kBoxRestart);
    EXPECT_EQ(h.dialogs.shown()[2].text, kBoxQuestion);
    EXPECT_EQ(h.dialogs.shown()[2].title, QStringLiteral("Orvella串口通信2012"));
    EXPECT_EQ(h.dialogs.shown()[3].text, kBoxDone);
    EXPECT_EQ(f.ui.Option2.caption(), QStringLiteral("人"));
    EXPECT_TRUE(r.monitor->fromSwitch().contains("BENCH-SW#")) << trace;
    finish(r);
}

TEST(UpgradeEndToEnd, NoEndsInManualControlAfterCtrlE)
{
    UpgradeRun r;
    startUpgrade(r, Answer::No);
    if (HasFatalFailure())
        return finish(r);
    Harness &h = *r.h;
    Session &f = h.window->form().session();

    const bool done = h.waitFor([&] { return !f.mode.ctrlb; }, 30000);
    // The switch restarts and boots to its login prompt; nothing more is sent.
    const bool login =
        h.waitFor([&] { return r.monitor->fromSwitch().contains("Username: "); }, 10000);
    const QList<QByteArray> got = linesOf(r.monitor->toSwitch());
    const std::string trace = "\nswitch received:\n" + visible(got) + "switch printed:\n" +
                              r.monitor->fromSwitch().toStdString() + h.journal.dump();
    ASSERT_TRUE(done) << trace;
    EXPECT_TRUE(login) << trace;

    const QList<QByteArray> want{"\x02setenv serverip 192.168.1.100", "upgrade bios",
                                 "\x02setenv osfile system.bin", "upgrade os", "\x05"};
    EXPECT_EQ(got, want) << trace;
    ASSERT_EQ(h.dialogs.shown().size(), 3u) << trace;
    EXPECT_EQ(h.dialogs.shown()[2].text, kBoxQuestion);
    EXPECT_EQ(f.ui.Option2.caption(), QStringLiteral("人"));
    // Manual control shows the login prompt through the plain path.
    EXPECT_TRUE(h.waitFor([&] { return f.ui.RichTextBox1.contains(QStringLiteral("Username: ")); }))
        << trace;
    finish(r);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The job's log replayed takes the terminal through the same job; the capture log of the same
// run (in machine control each page record repeats the ones before it) through the job as far
// as its full pages go, each page once.
TEST(UpgradeEndToEnd, TheJobsLogReplayedAsTheSwitchRunsTheSameJob)
{
    QTemporaryDir work;
    const QString recorded = work.filePath("upgrade.txt");
    const QString capture = work.filePath("110.txt");
    {
        UpgradeRun r;
        startUpgrade(r, Answer::Yes);
        if (HasFatalFailure())
            return finish(r);
        Session &f = r.h->window->form().session();
        const bool done = r.h->waitFor([&] { return !f.mode.ctrlb; }, 30000);
        QDirIterator logs(r.h->path(QStringLiteral("/logs")), QDir::Files);
        const QString log = logs.hasNext() ? logs.next() : QString();
        const bool one = !logs.hasNext();
        if (!log.isEmpty())
            writeFile(recorded, readFile(log));
        writeFile(capture, readFile(r.h->path(QStringLiteral("/110.txt"))));
        finish(r);
        ASSERT_TRUE(done);
        ASSERT_FALSE(log.isEmpty());
        ASSERT_TRUE(one);
    }

    const QString result = work.filePath("result.txt");
    UpgradeRun r;
    // As the simulated switch did, the replayed one prints the text of each step at once (a
    // line rate can part "System upgrade OK,..." from "Ctrl+E to RESTART again.", and the job
    // then takes each for the end of the OS stage) and powers on by itself after the BIOS stage.
    const QStringList pacing{"--line-ms", "0", "--wait-ms", "10000", "--restart-ms", "500"};
    startUpgrade(r, Answer::Yes, QStringList{"--replay", recorded, "--result", result} + pacing);
    if (HasFatalFailure())
        return finish(r);
    Harness &h = *r.h;
    Session &f = h.window->form().session();
    const bool done = h.waitFor([&] { return !f.mode.ctrlb; }, 60000);
    const bool passed = h.waitFor([&] { return readFile(result).contains("result: PASSED"); });
    const QList<QByteArray> got = linesOf(r.monitor->toSwitch());
    const std::string trace = "\nswitch received:\n" + visible(got) + "switch printed:\n" +
                              r.monitor->fromSwitch().toStdString() + "\nresult:\n" +
                              readFile(result).toStdString() + h.journal.dump();
    ASSERT_TRUE(done) << trace;
    EXPECT_TRUE(passed) << trace;
    EXPECT_EQ(got, kUpgradeWireWithConfiguration) << trace;
    ASSERT_EQ(h.dialogs.shown().size(), 4u) << trace;
    EXPECT_EQ(h.dialogs.shown()[1].text, kBoxRestart);
    EXPECT_EQ(h.dialogs.shown()[2].text, kBoxQuestion);
    EXPECT_EQ(h.dialogs.shown()[3].text, kBoxDone);
    EXPECT_EQ(f.ui.Option2.caption(), QStringLiteral("人"));
    finish(r);

    UpgradeRun c;
    const QString captureResult = work.filePath("110-result.txt");
    startUpgrade(c, Answer::Yes,
                 QStringList{"--replay", capture, "--result", captureResult} + pacing);
    if (HasFatalFailure())
        return finish(c);
    const bool followed =
        c.h->waitFor([&] { return readFile(captureResult).contains("result: PASSED"); }, 60000);
    QList<QByteArray> sent = linesOf(c.monitor->toSwitch());
    // What the OS script's last line end leaves after the last whole line.
    if (!sent.isEmpty() && sent.last().isEmpty())
        sent.removeLast();
    const QByteArray printed = c.monitor->fromSwitch();
    const std::string captureTrace = "\nswitch received:\n" + visible(sent) + "switch printed:\n" +
                                     printed.toStdString() + "\nresult:\n" +
                                     readFile(captureResult).toStdString();
    EXPECT_TRUE(followed) << captureTrace;
    EXPECT_TRUE(readFile(captureResult).contains("repeated capture pages played once"))
        << captureTrace;
    // The BIOS stage is on the first page; the job went on as far as the pages did.
    EXPECT_EQ(printed.count("Upgrading the BIOS, please wait..."), 1) << captureTrace;
    EXPECT_EQ(printed.count("Please TURN OFF the power and RESTART again."), 1) << captureTrace;
    ASSERT_GE(sent.size(), 2) << captureTrace;
    EXPECT_EQ(sent, kUpgradeWireWithConfiguration.mid(0, sent.size())) << captureTrace;
    finish(c);
}

} // namespace

#endif // BENCHTERM_SWITCHSIM
