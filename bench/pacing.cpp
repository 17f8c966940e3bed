// Pacing of the script senders, measured where it matters: on the device side of a
// pseudo-terminal, with the real window, the real serial adapter and the real clock.
//
//  (a) the paced sender (a file chosen with "sda", sent by a click): 200 lines, one per
//      50 ms tick; interval between line starts.
//  (b) the direct send of a "bs" script at hold 1: 200 lines with a 20 ms pause after each;
//      interval between line starts.
// Prints mean, p50, p99 and max of the intervals, and the share of a core the window's
// thread used meanwhile. Also times one split of a 10240-line script (the paced sender
// splits bstring again at every tick). Exits 1 when a target is missed.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/pacing

#include "support/Harness.h"
#include "support/Pty.h"
#include "textlog/LineSplitters.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace bt;
using namespace bt::test;
using Steady = std::chrono::steady_clock;

namespace
{

constexpr int kLines = 200;

// Reads the device side on its own thread and stamps the arrival of each line start: the
// first byte of the stream and every line feed (each line after the first begins with the
// feed of the previous line end).
class LineStamps
{
public:
    explicit LineStamps(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~LineStamps()
    {
        m_stop = true;
        m_thread.join();
    }
    size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_stamps.size();
    }
    std::vector<Steady::time_point> stamps()
    {
        std::lock_guard lock(m_mutex);
        return m_stamps;
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_stamps.clear();
        m_first = true;
    }

private:
    void run()
    {
        char buf[4096];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            const Steady::time_point now = Steady::now();
            std::lock_guard lock(m_mutex);
            for (ssize_t i = 0; i < n; ++i) {
                if (m_first || buf[i] == '\n')
                    m_stamps.push_back(now);
                m_first = false;
            }
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    bool m_first = true;
    std::vector<Steady::time_point> m_stamps;
    std::thread m_thread;
};

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures {
    double mean = 0, p50 = 0, p99 = 0, max = 0;
    size_t n = 0;
};

Figures intervals(const std::vector<Steady::time_point> &stamps)
{
    std::vector<double> d;
    for (size_t i = 1; i < stamps.size(); ++i)
        d.push_back(std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    Figures f;
    f.n = d.size();
    if (d.empty())
        return f;
    double sum = 0;
    for (double v : d)
        sum += v;
    f.mean = sum / double(d.size());
    std::sort(d.begin(), d.end());
    auto pct = [&](double p) { return d[std::min(d.size() - 1, size_t(p * double(d.size())))]; };
    f.p50 = pct(0.50);
    f.p99 = pct(0.99);
    f.max = d.back();
    return f;
}

QByteArray script()
{
    QByteArray s;
    for (int i = 1; i <= kLines; ++i)
        s += "interface gigabitethernet 0/" + QByteArray::number(i) + " description bench\r\n";
    return s;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

bool report(const char *name, const Figures &f, double cpuPct, double meanLo, double meanHi,
            double p99Max)
{
    const bool ok = f.n == kLines - 1 && f.mean >= meanLo && f.mean <= meanHi && f.p99 <= p99Max &&
                    cpuPct < 5.0;
    std::printf("%-22s intervals=%zu  mean=%.3f ms  p50=%.3f ms  p99=%.3f ms  max=%.3f ms  "
                "cpu=%.2f%% of a core  [target mean %.0f..%.0f, p99 <= %.0f, cpu < 5%%] %s\n",
                name, f.n, f.mean, f.p50, f.p99, f.max, cpuPct, meanLo, meanHi, p99Max,
                ok ? "OK" : "MISSED");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    Pty pty;
    if (!pty.ok()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 2;
    }
    qputenv("BENCHTERM_COM4", pty.devicePath().toLocal8Bit());
    Harness h;
    h.openPort(4, {Answer::Yes});
    Session &f = h.window->form().session();
    if (!f.ui.MSComm1.isOpen()) {
        std::fprintf(stderr, "the port did not open\n");
        return 2;
    }
    writeFile(h.path("/pick.txt"), script());
    writeFile(h.path("/BIOS.txt"), script());
    LineStamps device(pty.masterFd());
    bool ok = true;

    // (a) The paced sender, run by the window's own event loop.
    {
        device.reset();
        h.dialogs.chooseFile(h.path("/pick.txt"));
        QTest::mouseClick(h.window->option1(2), Qt::LeftButton);
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(250);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!f.ui.Timer1.isEnabled() || device.count() >= size_t(kLines))
                loop.quit();
        });
        const double cpu0 = threadCpuMs();
        const Steady::time_point t0 = Steady::now();
        QTest::mouseClick(h.window.get(), Qt::LeftButton, {}, QPoint(2, 2));
        poll.start();
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wallMs = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
        const double cpuPct = 100.0 * (threadCpuMs() - cpu0) / wallMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ok &= report("paced sender (Timer1)", intervals(device.stamps()), cpuPct, 49, 51, 55);
    }

    // (b) The direct send of a "bs" script at hold 1, all inside the click.
    {
        device.reset();
        f.keyLine.hold = 1;
        QTest::mouseClick(h.window->option1(0), Qt::LeftButton);
        const double cpu0 = threadCpuMs();
        const Steady::time_point t0 = Steady::now();
        QTest::mouseClick(h.window.get(), Qt::LeftButton, {}, QPoint(2, 2));
        const double wallMs = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
        const double cpuPct = 100.0 * (threadCpuMs() - cpu0) / wallMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ok &= report("direct bs send, hold 1", intervals(device.stamps()), cpuPct, 19, 21, 25);
    }

    // The split the paced sender repeats at every tick, on the largest script the line
    // table is sized for.
    {
        QString big;
        for (int i = 0; i < 10240; ++i)
            big += QStringLiteral("interface gigabitethernet 0/%1 description bench\r\n").arg(i);
        constexpr int kRuns = 50;
        const Steady::time_point t0 = Steady::now();
        for (int i = 0; i < kRuns; ++i)
            bsfun(f, big);
        const double each =
            std::chrono::duration<double, std::milli>(Steady::now() - t0).count() / kRuns;
        std::printf("split of a 10240-line script: %.3f ms per tick (%.1f%% of a 50 ms tick)\n",
                    each, 100.0 * each / 50.0);
    }

    // The machine's own timing noise: a bare loop of 20 ms sleeps, nothing else. On a shared
    // virtual machine its p99 shows how much of the intervals' tail is the scheduler's.
    {
        std::vector<double> gaps;
        Steady::time_point t = Steady::now();
        for (int i = 0; i < 200; ++i) {
            std::this_thread::sleep_until(t + std::chrono::milliseconds(20));
            const Steady::time_point now = Steady::now();
            gaps.push_back(std::chrono::duration<double, std::milli>(now - t).count());
            t = now;
        }
        std::sort(gaps.begin(), gaps.end());
        std::printf("baseline, bare 20 ms sleeps on this machine: p50=%.3f ms  p99=%.3f ms  "
                    "max=%.3f ms\n",
                    gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.back());
    }

    unsetenv("BENCHTERM_COM4");
    return ok ? 0 : 1;
}
