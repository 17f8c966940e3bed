// What showing a switch's console text costs the real program, beside a classic terminal.
//
// The real benchterm runs under an Xvfb of its own with a pseudo-terminal as COM1; the port
// is opened through the window as an operator does. A switch printing its configuration is
// played at 115200 baud for a while on the picture screen and then in the terminal view, at
// two feeds: as a 16550 UART's FIFO hands it over (11520 characters a second, written every
// millisecond) and as a USB serial adapter does (a packet of 62 characters every 5.4 ms, a
// full packet before the adapter's latency timer runs out). The program's share of one core
// is printed for each. xterm running picocom on a pseudo-terminal, on an Xvfb of the same
// kind, gets the same paced text at both feeds; its share is that of both processes
// together. Last, the
// program takes a flood (as fast as it reads) in the terminal view and a smaller one on the
// picture screen: CPU seconds per MB shown. A flood runs at the page printer's pace (its
// pause at each full page), some 25 KB/s.
//
// The screens at the end of each phase are kept in $TMPDIR/benchterm-receive-window/.
// A flood ends when the program has logged a marker written after it (see flood()).
// CPU time is read from the kernel's per-thread run time (/proc/PID/task/*/schedstat), in
// nanoseconds; the X server's share is printed beside each figure for information.
//
//   build-rel/bench/receive_window [--seconds N] [--flood-mb N] [--flood-picture-mb N]
//                                  [--only flood] [--perf DIR] [--perf-hz N] [--gtest_* ...]
//
// --only flood runs the two floods alone (no paced text, no xterm), to compare builds.
//
// --perf DIR keeps a perf profile of the program for each phase (DIR/picture.data, ...;
// read with perf report -i); --perf-hz sets its samples a second (1000).

#include "realinput/RealWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace bt::test
{
namespace
{

double g_seconds = 15;
double g_floodMb = 5;                     // in the terminal view
double g_floodPictureMb = 1;              // on the picture screen
QString g_perfDir;                        // --perf DIR: a perf profile of the program per phase
int g_perfHz = 1000;                      // --perf-hz N: its samples a second
bool g_floodOnly = false;                 // --only flood: no paced phases, no xterm
constexpr double kCharsPerSecond = 11520; // 115200 baud, 8N1

// How the text reaches the port: every period, what is due at line rate (packet 0) or a
// packet of a fixed size.
struct Feed {
    const char *name;
    qint64 periodNs;
    qsizetype packet;
};
constexpr Feed kUartFeed{"1 ms (UART FIFO)", 1000000, 0};
constexpr Feed kUsbFeed{"62 chars / 5.4 ms (USB adapter)", 5400000, 62};
constexpr std::array<Feed, 2> kFeeds{kUartFeed, kUsbFeed};

// Nanoseconds of CPU run by the process's threads so far.
qint64 cpuNs(int pid)
{
    qint64 sum = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(t + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            sum += f.readAll().split(' ').value(0).toLongLong();
    }
    return sum;
}

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Configuration text as a switch prints it: CR LF line ends, no "%".
QByteArray switchText()
{
    QByteArray t;
    for (int port = 1; port <= 48; ++port) {
        t += "interface GigabitEthernet0/" + QByteArray::number(port) + "\r\n";
        t += " description uplink-to-rack-" + QByteArray::number(port * 7 % 40) + "\r\n";
        t += " switchport mode access\r\n switchport access vlan " +
             QByteArray::number(100 + port % 5) + "\r\n";
        t += " spanning-tree portfast\r\n storm-control broadcast level 10.00\r\n!\r\n";
    }
    return t;
}

// Several processes, their CPU time summed.
struct Cpu {
    std::vector<int> pids;
    qint64 ns() const
    {
        qint64 s = 0;
        for (int p : pids)
            s += cpuNs(p);
        return s;
    }
};

struct Share {
    double program = 0; // percent of one core
    double xserver = 0;
    double chars = 0; // characters written
};

// Writes the text cyclically at the feed for the time, measuring the CPU of both groups.
Share paced(Pty &pty, const Cpu &program, const Cpu &xserver, double seconds, const Feed &feed)
{
    const QByteArray text = switchText();
    qsizetype at = 0;
    qint64 written = 0;
    const qint64 p0 = program.ns(), x0 = xserver.ns(), t0 = nowNs();
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        const qint64 elapsed = nowNs() - t0;
        if (elapsed >= qint64(seconds * 1e9))
            break;
        const qint64 due = feed.packet > 0 ? written + feed.packet
                                           : qint64(double(elapsed) * kCharsPerSecond / 1e9);
        QByteArray chunk;
        while (written + chunk.size() < due) {
            const qsizetype n = std::min<qsizetype>(due - written - chunk.size(), text.size() - at);
            chunk += text.mid(at, n);
            at = (at + n) % text.size();
        }
        pty.write(chunk);
        written += chunk.size();
        next.tv_nsec += feed.periodNs;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    const double wall = double(nowNs() - t0);
    return {100.0 * double(program.ns() - p0) / wall, 100.0 * double(xserver.ns() - x0) / wall,
            double(written)};
}

// Waits until the processes have used no more than 3 ms of CPU in 300 ms.
void quiet(const Cpu &cpu)
{
    qint64 last = cpu.ns();
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(300);
        const qint64 now = cpu.ns();
        if (now - last < 3000000)
            return;
        last = now;
    }
}

// Whether the file ends with text that contains the marker (only its last 64 KB are read).
bool tailHas(const QString &file, const QByteArray &marker)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    f.seek(std::max<qint64>(0, f.size() - 65536));
    return f.read(65536).contains(marker);
}

// A flood of the text as fast as the program reads it: CPU seconds per MB, up to the
// moment the program has shown all of it and is quiet again. The program reads faster
// than it shows, so the end is known from its capture log: a marker line, followed by
// enough empty lines to fill its page, is logged once everything before it was shown.
double flood(Pty &pty, const Cpu &program, double megabytes, const QString &captureLog)
{
    static int floods = 0;
    const QByteArray marker = "END-OF-FLOOD-" + QByteArray::number(++floods);
    QElapsedTimer wall;
    wall.start();
    QByteArray block = switchText();
    while (block.size() < 1 << 20)
        block += block;
    block.truncate(1 << 20);
    quiet(program);
    const qint64 p0 = program.ns();
    for (qint64 left = qint64(megabytes * double(1 << 20)); left > 0; left -= block.size())
        pty.write(left >= block.size() ? block : block.left(left));
    pty.write(marker + QByteArray("\r\n").repeated(150));
    while (!tailHas(captureLog, marker))
        QThread::msleep(200);
    quiet(program);
    std::printf("flood of %.0f MB taken in %.1f s\n", megabytes, double(wall.elapsed()) / 1000);
    return double(program.ns() - p0) / 1e9 / megabytes;
}

// perf record on the program while it lives (when --perf was given).
class Profile
{
public:
    Profile(int pid, const QString &phase)
    {
        if (g_perfDir.isEmpty())
            return;
        QDir().mkpath(g_perfDir);
        m_perf.start(QStringLiteral("perf"),
                     {QStringLiteral("record"), QStringLiteral("-e"), QStringLiteral("cpu-clock"),
                      QStringLiteral("-F"), QString::number(g_perfHz),
                      QStringLiteral("--call-graph"), QStringLiteral("dwarf"), QStringLiteral("-q"),
                      QStringLiteral("-o"),
                      QDir(g_perfDir).filePath(phase + QStringLiteral(".data")),
                      QStringLiteral("-p"), QString::number(pid)});
        m_perf.waitForStarted(5000);
        QThread::msleep(500);
    }
    ~Profile()
    {
        if (m_perf.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_perf.processId()), SIGINT);
        m_perf.waitForFinished(20000);
    }

private:
    QProcess m_perf;
};

struct Results {
    std::array<Share, 2> picture, view, classic; // by feed
    double floodPicture = -1, floodView = -1;
};
Results g_results;

void keepScreen(const QImage &image, const QString &name)
{
    const QString dir = QDir::temp().filePath(QStringLiteral("benchterm-receive-window"));
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

class ReceiveWindow : public RealWindow
{
};

TEST_F(ReceiveWindow, Benchterm)
{
    start();
    openPort();
    const Cpu program{{int(app.processId())}};
    const Cpu xserver{{xvfb->pid()}};
    const QString log = folder.filePath(QStringLiteral("110.txt"));

    // The picture screen is the one shown after start-up.
    quiet(program);
    for (size_t i = 0; i < kFeeds.size() && !g_floodOnly; ++i) {
        const Profile profile(int(app.processId()), QStringLiteral("picture-%1").arg(i));
        g_results.picture[i] = paced(*pty, program, xserver, g_seconds, kFeeds[i]);
        quiet(program);
    }
    const QImage picture = settled();
    keepScreen(picture, QStringLiteral("benchterm-picture-paced"));

    // Ctrl+F: the terminal view.
    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    ASSERT_FALSE(waitChange(picture, rect(Ctl::View)).isNull()) << "the view did not show";
    quiet(program);
    for (size_t i = 0; i < kFeeds.size() && !g_floodOnly; ++i) {
        const Profile profile(int(app.processId()), QStringLiteral("view-%1").arg(i));
        g_results.view[i] = paced(*pty, program, xserver, g_seconds, kFeeds[i]);
        quiet(program);
    }
    {
        const Profile profile(int(app.processId()), QStringLiteral("flood-view"));
        g_results.floodView = flood(*pty, program, g_floodMb, log);
    }
    keepScreen(settled(), QStringLiteral("benchterm-view"));

    // Ctrl+F in the view: the picture screen again.
    const QImage view = grab();
    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    ASSERT_FALSE(waitChange(view, rect(Ctl::View)).isNull()) << "the view did not hide";
    {
        const Profile profile(int(app.processId()), QStringLiteral("flood-picture"));
        g_results.floodPicture = flood(*pty, program, g_floodPictureMb, log);
    }
    keepScreen(settled(), QStringLiteral("benchterm-picture"));
}

// xterm running picocom on its own pseudo-terminal, on an X server of the same kind.
TEST(ClassicTerminal, XtermWithPicocom)
{
    if (g_floodOnly)
        GTEST_SKIP() << "--only flood";
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok()) << qPrintable(xvfb.error());
    Pty pty;
    ASSERT_TRUE(pty.ok());
    QProcess xterm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb.display());
    xterm.setProcessEnvironment(env);
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-e"), QStringLiteral("picocom"), QStringLiteral("-q"),
                 QStringLiteral("-b"), QStringLiteral("115200"), pty.devicePath()});
    ASSERT_TRUE(xterm.waitForStarted(10000)) << "is xterm installed?";
    // picocom is xterm's child.
    int picocom = 0;
    for (int i = 0; i < 100 && !picocom; ++i) {
        QThread::msleep(100);
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(xterm.processId()));
        if (children.open(QIODevice::ReadOnly))
            picocom = children.readAll().trimmed().split(' ').value(0).toInt();
    }
    ASSERT_NE(picocom, 0) << "picocom did not start (is it installed?)";
    // Ready when picocom has opened the device: text written now reaches the window.
    const Cpu both{{int(xterm.processId()), picocom}};
    const Cpu xserver{{xvfb.pid()}};
    QThread::msleep(1000);
    quiet(both);
    for (size_t i = 0; i < kFeeds.size(); ++i) {
        g_results.classic[i] = paced(pty, both, xserver, g_seconds, kFeeds[i]);
        quiet(both);
    }
    // What xterm showed, kept beside the program's screens.
    XInput x(xvfb.display());
    const auto windows = x.windows();
    if (x.ok() && !windows.empty())
        keepScreen(x.grab(windows.back().id), QStringLiteral("xterm-picocom"));
    xterm.terminate();
    if (!xterm.waitForFinished(5000)) {
        xterm.kill();
        xterm.waitForFinished(5000);
    }
}

void printResults()
{
    const Results &r = g_results;
    bool met = true;
    if (!g_floodOnly) {
        std::printf(
            "\nReceive display at 115200 baud, %.0f s each (%% of one core; X server beside)\n",
            g_seconds);
        const auto line = [](const char *what, const Share &s) {
            std::printf("  %-34s %6.2f %%   (X server %5.2f %%, %.0f chars)\n", what, s.program,
                        s.xserver, s.chars);
        };
        for (size_t i = 0; i < kFeeds.size(); ++i) {
            std::printf(" fed %s\n", kFeeds[i].name);
            line("benchterm, picture screen", r.picture[i]);
            line("benchterm, terminal view", r.view[i]);
            line("xterm + picocom", r.classic[i]);
            const bool ok = r.picture[i].program <= r.classic[i].program &&
                            r.view[i].program <= r.classic[i].program;
            std::printf("  %-34s %s\n", "both screens <= xterm + picocom", ok ? "yes" : "NO");
            met = met && ok;
        }
    }
    std::printf("Flood (CPU seconds per MB, program only)\n");
    std::printf("  %-34s %6.3f CPU-s/MB (%.0f MB)\n", "benchterm, terminal view", r.floodView,
                g_floodMb);
    std::printf("  %-34s %6.3f CPU-s/MB (%.0f MB)\n", "benchterm, picture screen", r.floodPicture,
                g_floodPictureMb);
    met =
        met && r.floodView >= 0 && r.floodView < 0.3 && r.floodPicture >= 0 && r.floodPicture < 0.3;
    if (g_floodOnly)
        std::printf("Goal not judged: the paced phases did not run\n");
    else
        std::printf(
            "Goal (both screens <= xterm + picocom at both feeds, flood < 0.3 CPU-s/MB): %s\n",
            met ? "met" : "NOT met");
}

} // namespace
} // namespace bt::test

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            bt::test::g_seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--flood-mb") == 0)
            bt::test::g_floodMb = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--flood-picture-mb") == 0)
            bt::test::g_floodPictureMb = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--only") == 0 && std::strcmp(argv[i + 1], "flood") == 0)
            bt::test::g_floodOnly = true;
        else if (std::strcmp(argv[i], "--only") == 0) {
            std::fprintf(stderr, "--only takes flood\n");
            return 2;
        } else if (std::strcmp(argv[i], "--perf") == 0)
            bt::test::g_perfDir = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--perf-hz") == 0)
            bt::test::g_perfHz = std::atoi(argv[i + 1]);
    }
    const int rc = RUN_ALL_TESTS();
    bt::test::printResults();
    return rc;
}
