// A MAC production run against the simulated switch, by the real window offscreen: machine
// control, Esc, then one switch after another (the simulator becomes the next switch once
// its MAC is written). The list has LF line ends only. The program is stopped and started
// again in the middle of the run on the same folder; the run goes on with the next row.
// The simulator's own record of what each switch was given must agree with the terminal's
// report, line by line, and each switch leaves one console log holding its confirmation.
// A switch's log, replayed by the simulator as a switch, takes a fresh list's address the
// same way; with its boot prompt edited (a new firmware) the replay says where the terminal
// stopped following.

#include "support/Harness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#ifdef BENCHTERM_SWITCHSIM

using namespace bt;
using namespace bt::test;

namespace
{

constexpr int kRows = 8;
// Switches on the line in the run; the list has rows to spare. (With a sixth switch the
// simulator would record its address as soon as it arrives, before the terminal's report
// has it, so the two would agree only when the test looked at the right moment.)
constexpr int kSwitches = 5;

QString serial(int i)
{
    return QStringLiteral("sn%1").arg(i, 4, 10, QChar(u'0'));
}

QString address(int i)
{
    return QStringLiteral("00-1a-2b-3c-4d-%1").arg(i, 2, 16, QChar(u'0'));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The terminal, started on a program folder that holds the given files, on COM6 open at
// 9600 baud, in machine control with MAC programming switched on by Esc.
std::unique_ptr<Harness> startTerminal(const QMap<QString, QByteArray> &files)
{
    auto h = std::make_unique<Harness>();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeAll(h->path(QLatin1Char('/') + it.key()), it.value());
    // The counter is read at start-up.
    h->window->close();
    h->window.reset();
    MainWindowOptions o;
    o.dialogs = &h->dialogs;
    o.files = h->files.get();
    h->window = std::make_unique<MainWindow>(o);
    h->window->load();
    h->pump(50);

    h->openPort(6, {Answer::Yes});
    Session &f = h->window->form().session();
    EXPECT_TRUE(f.ui.MSComm1.isOpen()) << h->journal.dump();
    QTest::mouseClick(h->window->option2(), Qt::LeftButton);
    h->pump(20);
    EXPECT_TRUE(f.mode.ctrlb) << h->journal.dump();
    h->window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h->window.get()));
    QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : h->window.get();
    QTest::keyClick(to, Qt::Key_Escape);
    h->pump(20);
    EXPECT_TRUE(f.mac.ctrlc) << h->journal.dump();
    EXPECT_DOUBLE_EQ(f.mac.lmc, kRows);
    return h;
}

// The console logs under logs/ of the terminal's folder, by file name.
void collectLogs(const Harness &h, QMap<QString, QByteArray> &into)
{
    QDirIterator it(h.path(QStringLiteral("/logs")), QDir::Files);
    while (it.hasNext()) {
        it.next();
        into.insert(it.fileName(), readAll(it.filePath()));
    }
}

QMap<QString, QByteArray> programFiles(const Harness &h)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : {QStringLiteral("MACautro.txt"), QStringLiteral("macna.txt"),
                                QStringLiteral("macnamac.txt")}) {
        if (QFile::exists(h.path(QLatin1Char('/') + name)))
            out.insert(name, readAll(h.path(QLatin1Char('/') + name)));
    }
    return out;
}

// Starts the simulator with its arguments and points COM6 at its device.
bool startSwitch(QProcess &sim, const QStringList &args)
{
    sim.start(QStringLiteral(BENCHTERM_SWITCHSIM), args);
    if (!sim.waitForStarted(5000))
        return false;
    while (!sim.canReadLine() && sim.waitForReadyRead(5000)) {
    }
    const QByteArray device = sim.readLine().trimmed();
    if (device.isEmpty())
        return false;
    qputenv("BENCHTERM_COM6", device);
    return true;
}

void stopSwitch(QProcess &sim)
{
    unsetenv("BENCHTERM_COM6");
    sim.terminate();
    if (!sim.waitForFinished(3000))
        sim.kill();
    sim.waitForFinished(3000);
}

QByteArray macList(const QString &serialPrefix, int firstAddress)
{
    QByteArray list;
    for (int i = 0; i < kRows; ++i)
        list += (serialPrefix + serial(i).toUpper() + u'\t' + address(firstAddress + i).toUpper() +
                 QStringLiteral("\tport 0/1\n"))
                    .toLatin1();
    return list;
}

// The switch on the line either announces itself while the terminal waits (the terminal
// then programs it) or has booted to its login prompt meanwhile: then the operator powers
// it on again. A switch already programmed is never powered on again.
void powerOnIfIdle(Harness &h, QProcess &sim)
{
    Session &f = h.window->form().session();
    const double before = f.mac.macna;
    h.waitFor(
        [&] {
            return f.mac.macna > before || f.ui.RichTextBox1.contains(QStringLiteral("Username: "));
        },
        6000);
    if (f.mac.macna > before)
        return;
    sim.write("power\n");
    sim.waitForBytesWritten(1000);
}

TEST(MacEndToEnd, FiveSwitchesWithARestartAgreeWithTheSwitchesRecord)
{
    QTemporaryDir work;
    const QByteArray list = macList(QString(), 0);
    QByteArray serials;
    for (int i = 0; i < kSwitches; ++i)
        serials += serial(i).toLatin1() + '\n';
    writeAll(work.filePath("serials.txt"), serials);
    const QString record = work.filePath("record.txt");

    QProcess sim;
    ASSERT_TRUE(
        startSwitch(sim, {"--serials", work.filePath("serials.txt"), "--next-ms", "300", "--record",
                          record, "--break-ms", "2500", "--version", "V5.2.9"}));
    auto finish = [&] { stopSwitch(sim); };
    auto trace = [&](const Harness &h) {
        return "\nrecord:\n" + readAll(record).toStdString() + "report:\n" +
               readAll(h.path("/macnamac.txt")).toStdString() + h.journal.dump();
    };

    // The first switch boots to its login prompt before the run starts; the operator then
    // powers it on again with the terminal waiting.
    auto h = startTerminal({{QStringLiteral("MACautro.txt"), list},
                            {QStringLiteral("macna.txt"), QByteArray("0\r\n")}});
    if (HasFailure())
        return finish();
    Session *f = &h->window->form().session();
    powerOnIfIdle(*h, sim);
    const bool three = h->waitFor([&] { return f->mac.macna >= 3; }, 20000);
    ASSERT_TRUE(three) << trace(*h);
    EXPECT_EQ(readAll(h->path("/macna.txt")), QByteArray("3\r\n"));

    // The program stops and starts again on the same folder.
    QMap<QString, QByteArray> logs;
    collectLogs(*h, logs);
    const QMap<QString, QByteArray> files = programFiles(*h);
    h.reset();
    h = startTerminal(files);
    if (HasFailure())
        return finish();
    f = &h->window->form().session();
    EXPECT_DOUBLE_EQ(f->mac.macna, 3);
    powerOnIfIdle(*h, sim);
    const bool five = h->waitFor([&] { return f->mac.macna >= kSwitches; }, 20000);
    h->pump(200);
    ASSERT_TRUE(five) << trace(*h);

    // The simulator writes its record as each MAC arrives; the terminal's report is
    // written when the switch confirms.
    EXPECT_EQ(readAll(h->path("/macna.txt")), QByteArray::number(kSwitches) + "\r\n");
    QByteArray want;
    for (int i = 0; i < kSwitches; ++i)
        want += (serial(i) + u'\t' + address(i) + QStringLiteral("\r\n")).toLatin1();
    EXPECT_EQ(readAll(h->path("/macnamac.txt")), want) << trace(*h);
    EXPECT_EQ(readAll(record), QByteArray(want).replace("\r\n", "\n")) << trace(*h);
    EXPECT_TRUE(f->ui.window.caption().contains(
        QStringLiteral("已写入第 %1 行的MAC地址：").arg(kSwitches) + address(kSwitches - 1)))
        << trace(*h);

    // One log per switch holds its confirmation (a switch on the line when the program
    // stopped may also have the start of a second log from the first program).
    collectLogs(*h, logs);
    for (int i = 0; i < kSwitches; ++i) {
        const QByteArray confirmation =
            "MAC address: " + address(i).replace(u'-', u':').toLatin1() + "\r\n";
        int holding = 0;
        for (auto it = logs.cbegin(); it != logs.cend(); ++it) {
            if (it.key().startsWith(serial(i) + u'-') && it.value().contains(confirmation))
                ++holding;
        }
        EXPECT_EQ(holding, 1) << serial(i).toStdString()
                              << " logs: " << QStringList(logs.keys()).join(u' ').toStdString();
    }
    h.reset();
    finish();
}

// The line of a log (from 1, CR LF line ends) that holds `text`.
int lineOf(const QByteArray &log, const QByteArray &text)
{
    const qsizetype at = log.indexOf(text);
    return at < 0 ? 0 : int(log.left(at).count("\r\n")) + 1;
}

TEST(MacEndToEnd, ARecordedSwitchReplayedTakesAFreshListAndAnEditedPromptIsReported)
{
    QTemporaryDir work;
    writeAll(work.filePath("serials.txt"), serial(0).toLatin1() + '\n');

    // Recorded: one switch programmed from the list, the simulator as the switch.
    QByteArray recorded;
    {
        QProcess sim;
        ASSERT_TRUE(startSwitch(sim, {"--serials", work.filePath("serials.txt"), "--next-ms",
                                      "600000", "--break-ms", "2500"}));
        auto h = startTerminal({{QStringLiteral("MACautro.txt"), macList(QString(), 0)},
                                {QStringLiteral("macna.txt"), QByteArray("0\r\n")}});
        if (HasFailure())
            return stopSwitch(sim);
        powerOnIfIdle(*h, sim);
        const bool one =
            h->waitFor([&] { return h->window->form().session().mac.macna >= 1; }, 20000);
        h->pump(200);
        QMap<QString, QByteArray> logs;
        collectLogs(*h, logs);
        h.reset();
        stopSwitch(sim);
        ASSERT_TRUE(one);
        ASSERT_EQ(logs.size(), 1) << QStringList(logs.keys()).join(u' ').toStdString();
        recorded = logs.first();
    }
    writeAll(work.filePath("recorded.txt"), recorded);
    const QByteArray recordedAddress = address(0).toLatin1();
    ASSERT_TRUE(recorded.contains("[Boot]: m " + recordedAddress + "\r\n")) << recorded.data();

    // Replayed against a fresh list: another serial number and another address.
    const QString result = work.filePath("result.txt");
    auto replay = [&](const QString &name, const QByteArray &log, const char *waitMs,
                      const std::function<bool(Harness &)> &until) {
        writeAll(work.filePath(name), log);
        QFile::remove(result);
        QProcess sim;
        EXPECT_TRUE(startSwitch(
            sim, {"--replay", work.filePath(name), "--result", result, "--wait-ms", waitMs}));
        auto h =
            startTerminal({{QStringLiteral("MACautro.txt"), macList(QStringLiteral("N"), 0x40)},
                           {QStringLiteral("macna.txt"), QByteArray("0\r\n")}});
        if (!HasFailure()) {
            // The replayed switch is off until it is powered on.
            sim.write("power\n");
            sim.waitForBytesWritten(1000);
            EXPECT_TRUE(h->waitFor([&] { return until(*h); }, 30000))
                << "result:\n"
                << readAll(result).toStdString() << "\nstderr:\n"
                << sim.readAllStandardError().toStdString() << h->journal.dump();
        }
        stopSwitch(sim);
        return h;
    };

    const QString freshAddress = address(0x40);
    auto h = replay(QStringLiteral("recorded.txt"), recorded, "10000",
                    [](Harness &t) { return t.window->form().session().mac.macna >= 1; });
    h->pump(200);
    EXPECT_EQ(readAll(h->path("/macnamac.txt")),
              (QStringLiteral("n") + serial(0) + u'\t' + freshAddress + QStringLiteral("\r\n"))
                  .toLatin1());
    QMap<QString, QByteArray> logs;
    collectLogs(*h, logs);
    ASSERT_EQ(logs.size(), 1);
    // The echo shows the address sent, the confirmation has it in the switch's own form.
    EXPECT_TRUE(logs.first().contains("[Boot]: m " + freshAddress.toLatin1() + "\r\nMAC address: " +
                                      QString(freshAddress).replace(u'-', u':').toLatin1()))
        << logs.first().data();
    EXPECT_FALSE(logs.first().contains(recordedAddress)) << logs.first().data();
    const QByteArray passed = readAll(result);
    EXPECT_TRUE(
        passed.contains("result: PASSED: the terminal followed all 2 waits of recorded.txt"))
        << passed.data();
    h.reset();

    // A firmware that prints its boot prompt otherwise: the terminal never answers it.
    QByteArray edited = recorded;
    edited.replace("[Boot]: ", "[Boot]> ");
    const int line = lineOf(edited, "[Boot]> ");
    h = replay(QStringLiteral("edited.txt"), edited, "3000",
               [&](Harness &) { return readAll(result).contains("result: FAILED"); });
    const QByteArray failed = readAll(result);
    std::printf("The replay's report of the edited log:\n%s", failed.constData());
    EXPECT_TRUE(failed.contains(QStringLiteral("ok      line %1: Ctrl+B after \"BIOS BOOTING")
                                    .arg(lineOf(edited, "BIOS BOOTING"))
                                    .toLatin1()))
        << failed.data();
    EXPECT_TRUE(failed.contains(QStringLiteral("FAILED  line %1 of edited.txt\n"
                                               "        expected: \"m %2\" at \"[Boot]> \"")
                                    .arg(line)
                                    .arg(address(0))
                                    .toLatin1()))
        << failed.data();
    EXPECT_TRUE(failed.contains("        came:     nothing within 3 s\n")) << failed.data();
    EXPECT_TRUE(failed.contains(QStringLiteral("result: FAILED: the terminal stopped following at "
                                               "line %1 of edited.txt")
                                    .arg(line)
                                    .toLatin1()))
        << failed.data();
    EXPECT_DOUBLE_EQ(h->window->form().session().mac.macna, 0);
    EXPECT_FALSE(QFile::exists(h->path("/macnamac.txt")));
    h.reset();
}

} // namespace

#endif // BENCHTERM_SWITCHSIM
