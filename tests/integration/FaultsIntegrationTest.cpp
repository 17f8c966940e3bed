// Device faults on the real window and a pseudo-terminal: the device side goes away in the
// middle of a script send, a paste and a typed line (the port closes once, the operator is
// told, the program goes on and a new device opens), and a device that floods the port
// with random bytes, also with megabytes waiting before the program reads (no crash,
// memory bounded, the window keeps turning between receive events).

#include "support/Harness.h"
#include "support/Pty.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>

using namespace bt;
using namespace bt::test;

namespace
{

constexpr int kComm = 7;

void usePty(const Pty &pty)
{
    qputenv("BENCHTERM_COM7", pty.devicePath().toLocal8Bit());
}

// Resident memory of this process, kB.
long long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Reads the device side on its own thread (the window blocks its thread while it sends)
// and pulls the plug once `cutAfter` bytes have arrived.
class CuttingDevice
{
public:
    // unplug runs on the device's thread just before it goes (its name goes with it).
    CuttingDevice(Pty &pty, qsizetype cutAfter, std::function<void()> unplug = {})
        : m_pty(pty), m_cutAfter(cutAfter), m_unplug(std::move(unplug)), m_thread([this] { run(); })
    {
    }
    ~CuttingDevice() { m_thread.join(); }

    bool cut() const { return m_cut; }
    qsizetype received() const { return m_received; }

private:
    void run()
    {
        QElapsedTimer t;
        t.start();
        while (m_received < m_cutAfter && t.elapsed() < 20000) {
            pollfd p{m_pty.masterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(m_pty.masterFd(), buf, sizeof buf);
            if (n > 0)
                m_received += n;
        }
        if (m_unplug)
            m_unplug();
        m_pty.close();
        m_cut = true;
    }

    Pty &m_pty;
    const qsizetype m_cutAfter;
    const std::function<void()> m_unplug;
    std::atomic<qsizetype> m_received{0};
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

// Writes bytes into the device side at full speed on its own thread.
class FloodingDevice
{
public:
    FloodingDevice(const Pty &pty, qsizetype bytes, unsigned seed)
        : m_fd(pty.masterFd()), m_bytes(bytes), m_seed(seed), m_thread([this] { run(); })
    {
    }
    ~FloodingDevice()
    {
        m_stop = true;
        m_thread.join();
    }
    bool done() const { return m_done; }
    qsizetype written() const { return m_written; }

private:
    void run()
    {
        std::mt19937 random(m_seed);
        std::vector<char> block(64 * 1024);
        while (m_written < m_bytes && !m_stop) {
            for (char &c : block)
                c = char(random() & 0xFF);
            qsizetype off = 0;
            const qsizetype want =
                std::min<qsizetype>(qsizetype(block.size()), m_bytes - m_written);
            while (off < want && !m_stop) {
                const ssize_t n = ::write(m_fd, block.data() + off, size_t(want - off));
                if (n > 0) {
                    off += n;
                    m_written += n;
                } else {
                    pollfd p{m_fd, POLLOUT, 0};
                    ::poll(&p, 1, 50);
                }
            }
        }
        m_done = true;
    }

    const int m_fd;
    const qsizetype m_bytes;
    const unsigned m_seed;
    std::atomic<qsizetype> m_written{0};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The longest wait of a zero-time timer posted again and again while `busy` holds: how long
// the window can go without turning its event loop.
class Responsiveness
{
public:
    void runWhile(Harness &h, const std::function<bool()> &busy, int limitMs)
    {
        QElapsedTimer total;
        total.start();
        while (busy() && total.elapsed() < limitMs) {
            if (!m_pending) {
                m_pending = true;
                m_posted.start();
                QTimer::singleShot(0, [this] {
                    m_worstMs = std::max(m_worstMs, m_posted.elapsed());
                    m_pending = false;
                    ++m_probes;
                });
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            m_peakKb = std::max(m_peakKb, residentKb());
        }
        h.waitFor([this] { return !m_pending; }, 30000);
    }
    qint64 worstMs() const { return m_worstMs; }
    int probes() const { return m_probes; }
    long long peakKb() const { return m_peakKb; }

private:
    bool m_pending = false;
    QElapsedTimer m_posted;
    qint64 m_worstMs = 0;
    int m_probes = 0;
    long long m_peakKb = 0;
};

// ---- The device goes away in the middle of a send ---------------------------------------

// A script of many lines, longer than the device is let to read before it goes away.
QString longScript(const char *command)
{
    QString s;
    for (int i = 0; i < 400; ++i)
        s += QStringLiteral("%1 %2 value-%3\r\n").arg(QLatin1String(command)).arg(i).arg(i * 7);
    return s;
}

struct CutCase {
    const char *name;
    qsizetype fullBytes; // less than the send writes when nothing goes wrong
    // Prepares the send, then starts it on the window; returns once the handler returned.
    std::function<void(Harness &)> send;
};

void clickWindow(Harness &h)
{
    QTest::mouseClick(h.window.get(), Qt::LeftButton, {}, QPoint(2, 2));
}

QWidget *keyTarget(Harness &h)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : h.window.get();
}

void scriptSend(Harness &h)
{
    QFile bios(h.path(QStringLiteral("/BIOS.txt")));
    ASSERT_TRUE(bios.open(QIODevice::WriteOnly));
    bios.write(longScript("setenv").toLatin1());
    bios.close();
    QTest::mouseClick(h.window->option1(0), Qt::LeftButton);
    ASSERT_TRUE(h.window->form().session().script.bs);
    clickWindow(h);
    EXPECT_FALSE(h.window->form().session().script.bs);
}

void paste(Harness &h)
{
    QApplication::clipboard()->setText(longScript("interface"));
    QTest::keyClick(keyTarget(h), Qt::Key_V, Qt::ControlModifier);
}

void typedLine(Harness &h)
{
    QString line;
    for (int i = 0; line.size() < 1500; ++i)
        line += QStringLiteral("vlan%1 ").arg(i);
    QTest::keyClicks(keyTarget(h), line);
    ASSERT_GE(h.window->form().session().keyLine.ib, 1500);
    QTest::keyClick(keyTarget(h), Qt::Key_Return);
}

class DeviceGoesAway : public ::testing::TestWithParam<CutCase>
{
};

// COM7 as the name of one device, the way a USB adapter's /dev/serial/by-id link names it:
// the name goes when the device goes, and no other device ever takes it. (The number of a
// pseudo-terminal goes to the next one opened anywhere on the machine, often within the
// second the program waits before it looks for its device again: it would then open that
// stranger and report a second loss when the stranger closes.)
class DeviceName
{
public:
    explicit DeviceName(const Pty &pty) : m_path(m_dir.filePath(QStringLiteral("ttyDEVICE")))
    {
        EXPECT_TRUE(QFile::link(pty.devicePath(), m_path));
        qputenv("BENCHTERM_COM7", m_path.toLocal8Bit());
    }
    void unplug() const { QFile::remove(m_path); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_P(DeviceGoesAway, PortClosesOnceOperatorIsToldAndANewDeviceOpens)
{
    const CutCase &c = GetParam();
    auto pty = std::make_unique<Pty>();
    ASSERT_TRUE(pty->ok());
    const DeviceName name(*pty);
    int reports = 0;
    Harness h;
    Form1 &form = h.window->form();
    Session &f = form.session();
    h.openPort(kComm, {Answer::Yes});
    ASSERT_TRUE(f.ui.MSComm1.isOpen()) << h.journal.dump();
    h.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
    // Faster than the start value, so that the rest of the send passes quickly.
    f.keyLine.hold = 0.125;

    h.window->port().setErrorHandler([&](const QString &reason) {
        ++reports;
        form.onPortError(reason);
    });

    qsizetype received = 0;
    {
        CuttingDevice device(*pty, 600, [&] { name.unplug(); });
        c.send(h);
        h.waitFor([&] { return device.cut(); }, 20000);
        ASSERT_TRUE(device.cut());
        received = device.received();
        h.pump(300);
    }
    EXPECT_GE(received, 600);
    EXPECT_LT(received, c.fullBytes) << "the device went away in the middle of the send";
    EXPECT_FALSE(f.ui.MSComm1.isOpen());
    EXPECT_EQ(reports, 1) << "closed once, told once";
    EXPECT_TRUE(f.ui.Label1.caption().contains(QStringLiteral("串口已断开")))
        << f.ui.Label1.caption().toStdString();

    // The window still turns: a posted timer runs, and keys are still handled.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    EXPECT_TRUE(h.waitFor([&] { return ran; }, 5000));
    QTest::keyClicks(keyTarget(h), QStringLiteral("x"));

    // The operator plugs in another device and opens it: it works both ways.
    pty.reset();
    Pty next;
    ASSERT_TRUE(next.ok());
    const DeviceName nextName(next);
    h.openPort(kComm, {Answer::Yes});
    ASSERT_TRUE(f.ui.MSComm1.isOpen()) << h.journal.dump();
    EXPECT_EQ(reports, 1);
    f.output(QStringLiteral("show ver\r"));
    EXPECT_EQ(next.readFor(2000, "\r"), QByteArray("show ver\r"));
    next.write("Switch#");
    EXPECT_TRUE(h.waitFor([&] {
        return f.ui.RichTextBox1.text().contains(QStringLiteral("Switch#"));
    })) << f.ui.RichTextBox1.text().right(200).toStdString();
    unsetenv("BENCHTERM_COM7");
}

INSTANTIATE_TEST_SUITE_P(Sends, DeviceGoesAway,
                         ::testing::Values(CutCase{"scriptSend", 7000, scriptSend},
                                           CutCase{"paste", 7000, paste},
                                           CutCase{"typedLine", 1500, typedLine}),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- Floods -----------------------------------------------------------------------------

class Flood : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        usePty(pty);
        h = std::make_unique<Harness>();
        h->openPort(kComm, {Answer::Yes});
        ASSERT_TRUE(h->window->form().session().ui.MSComm1.isOpen()) << h->journal.dump();
        h->window->port().setErrorHandler([this](const QString &reason) {
            ++portErrors;
            h->window->form().onPortError(reason);
        });
        // The operator has sped up the pacing (four times "K").
        h->window->form().session().keyLine.hold = 1.0 / 16;
    }
    void TearDown() override
    {
        h.reset();
        unsetenv("BENCHTERM_COM7");
    }

    // Everything that arrived has been taken by the receive path.
    bool drained() { return h->window->port().charsAvailable() == 0; }

    // After the flood the port still works: a line from the device is shown.
    void expectStillWorking()
    {
        Session &f = h->window->form().session();
        EXPECT_EQ(portErrors, 0) << "a flood is no fault of the device";
        ASSERT_TRUE(f.ui.MSComm1.isOpen()) << f.ui.Label1.caption().toStdString();
        pty.write("\r\nSwitch#");
        EXPECT_TRUE(h->waitFor(
            [&] { return f.ui.RichTextBox1.text().contains(QStringLiteral("Switch#")); }, 10000));
        f.output(QStringLiteral("show\r"));
        EXPECT_TRUE(pty.readFor(3000, "show\r").endsWith("show\r"));
    }

    Pty pty;
    int portErrors = 0;
    std::unique_ptr<Harness> h;
};

constexpr long long kMemoryGrowthLimitKb = 400 * 1024;
constexpr int kResponsiveMs = 5000;

TEST_F(Flood, TwentyMegabytesOfRandomBytesAtFullSpeed)
{
    const long long before = residentKb();
    Responsiveness r;
    {
        FloodingDevice device(pty, 20 * 1024 * 1024, 7);
        r.runWhile(
            *h, [&] { return !device.done(); }, 120000);
        ASSERT_TRUE(device.done()) << "written " << device.written();
        r.runWhile(
            *h, [&] { return !drained(); }, 120000);
    }
    ASSERT_TRUE(drained());
    EXPECT_GT(r.probes(), 10);
    EXPECT_LT(r.worstMs(), kResponsiveMs);
    EXPECT_LT(std::max(r.peakKb(), residentKb()) - before, kMemoryGrowthLimitKb);
    std::printf("[ flood    ] 20 MB: worst event-loop wait %lld ms, peak growth %lld kB\n",
                static_cast<long long>(r.worstMs()), r.peakKb() - before);
    expectStillWorking();
}

TEST_F(Flood, TenMegabytesWaitingBeforeTheProgramReads)
{
    Session &f = h->window->form().session();
    const long long before = residentKb();
    // While a message box waits no receive event runs; the port still takes what comes.
    long long waiting = 0;
    Responsiveness r;
    h->dialogs.whileOpen([&] {
        FloodingDevice device(pty, 10 * 1024 * 1024, 11);
        h->waitFor([&] { return device.done(); }, 120000);
        ASSERT_TRUE(device.done());
        h->pump(300);
        waiting = h->window->port().charsAvailable();
    });
    h->dialogs.answer(Answer::Cancel);
    clickWindow(*h); // the factory-reset question; the operator cancels
    ASSERT_EQ(h->dialogs.shown().size(), 2u) << h->journal.dump();
    EXPECT_GT(waiting, 4 * 1024 * 1024) << "the megabytes waited in the port";

    r.runWhile(
        *h, [&] { return !drained(); }, 120000);
    ASSERT_TRUE(drained());
    EXPECT_LT(r.worstMs(), kResponsiveMs);
    EXPECT_LT(std::max(r.peakKb(), residentKb()) - before, kMemoryGrowthLimitKb);
    std::printf("[ flood    ] 10 MB waiting (%lld characters): worst event-loop wait %lld ms, "
                "peak growth %lld kB\n",
                waiting, static_cast<long long>(r.worstMs()), r.peakKb() - before);
    EXPECT_FALSE(f.script.sd) << "the cancelled reset sends nothing";
    expectStillWorking();
}

} // namespace
