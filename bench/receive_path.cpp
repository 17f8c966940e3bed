// The plain receive path under load: realistic switch console output pushed through
// MSComm1_OnComm into the real terminal view and window surface (offscreen), in the
// chunks a port delivers (about 460 characters per event at 115200 baud, and full
// 10240-character reads). Every wait runs on a virtual clock, so the figures are
// processing only. Each event is followed by one pass of the event loop, which brings the
// view up to date and paints the window, as between two receive events in the program.
//
// Prints characters per second and CPU seconds per MB of the whole process (chars/s,
// cpu_s_per_MB: the receive handler, the view updates and the repaints, at most one per
// 16 ms frame), the same for the receive handler alone (handler_chars/s,
// handler_cpu_s_per_MB), and the resident memory after 20 MB received in manual control
// (rss_MB). The handler includes the capture log's page appends, each synced to the disk.
//
//   QT_QPA_PLATFORM=offscreen build/bench/receive_path

#include "app/MainWindow.h"
#include "platform/MemoryTextView.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtServices.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace bt;

namespace
{

// Waits cost nothing: a sleep jumps to its deadline.
class VirtualClock final : public Clock
{
public:
    Duration now() const override { return m_now; }
    void sleepUntil(Duration deadline) override { m_now = std::max(m_now, deadline); }
    QString generalDateTime() const override { return QStringLiteral("2026/12/13 10:20:30"); }

private:
    Duration m_now{0};
};

// A port the bench fills: each deliver() puts a chunk into the input and raises the
// receive event, as the port does when characters arrive.
class FedPort final : public SerialPort
{
public:
    bool open(const PortSettings &s) override
    {
        m_port = s.commPort;
        m_settings = s.settings;
        return true;
    }
    int commPort() const override { return m_port; }
    QString settings() const override { return m_settings; }
    PortError lastError() const override { return {}; }
    void close() override {}
    bool isOpen() const override { return true; }
    QStringList availablePorts() const override { return {}; }
    void write(const QString &text) override { m_written += text.size(); }
    void clearOutput() override {}
    int charsAvailable() override { return int(m_input.size()); }
    QString read() override
    {
        QString out = m_input.left(kInputLen);
        m_input.remove(0, out.size());
        return out;
    }
    void setCommHandler(std::function<void(int)> h) override { m_onComm = std::move(h); }
    void setErrorHandler(std::function<void(const QString &)>) override {}

    void deliver(QStringView chunk)
    {
        m_input.append(chunk);
        m_onComm(ComEvReceive);
    }

private:
    int m_port = 1;
    QString m_settings;
    QString m_input;
    qsizetype m_written = 0;
    std::function<void(int)> m_onComm;
};

// About 1 MB of "show running-config": 80-character lines ended by CR LF.
QString runningConfig()
{
    const char *templates[] = {
        "interface GigabitEthernet0/0/%1",
        " description link-to-access-switch-%1-room-b2-rack-07-patch-panel-a",
        " port link-type trunk",
        " port trunk allow-pass vlan 10 20 30 100 to 120 200 to 230 %1",
        " undo port trunk allow-pass vlan 1",
        " stp edged-port enable",
        " loopback-detect enable",
        " qos trust dscp override",
        "#",
        "vlan %1",
        " name office-floor-%1-wired-clients",
        "acl number 3%1",
        " rule 5 permit ip source 10.%1.0.0 0.0.255.255 destination 172.16.0.0 0.0.255.255",
    };
    QString out;
    out.reserve(1 << 20);
    int n = 0;
    while (out.size() < (1 << 20)) {
        for (const char *t : templates) {
            QString line = QString::fromLatin1(t);
            line.replace(QStringLiteral("%1"), QString::number(n % 48));
            line = line.leftJustified(78, u' ', true);
            out += line;
            out += QStringLiteral("\r\n");
        }
        ++n;
    }
    out += QStringLiteral("<Switch-B2-07>");
    return out;
}

// The real main window (virtual clock) and a Form1 on its widgets, fed by FedPort.
class Bench
{
public:
    Bench()
    {
        m_files = std::make_unique<DiskFiles>(m_dir.path());
        MainWindowOptions o;
        o.clock = &m_clock;
        o.files = m_files.get();
        m_window = std::make_unique<MainWindow>(o);
        m_window->load();

        m_rtb3 = std::make_unique<QtTextView>(m_window->richTextBox3());
        m_text1 = std::make_unique<QtTextBox>(m_window->text1());
        m_label1 = std::make_unique<QtLabel>(m_window->label1());
        auto *l2 = new QLabel(m_window.get());
        l2->hide();
        m_label2 = std::make_unique<QtLabel>(l2);
        for (int i = 0; i < 4; ++i)
            m_option1[size_t(i)] = std::make_unique<QtOptionButton>(m_window->option1(i));
        m_option2 = std::make_unique<QtOptionButton>(m_window->option2());
        m_dialogs = std::make_unique<QtDialogs>(m_window.get());
        // The wrappers report the twips they were given: the design values.
        m_rtb3->setGeometry({2280, 1800, 9852, 4812});
        m_text1->setGeometry({13320, 2760, 612, 480});
        m_label1->setGeometry({240, 360, 13068, 7512});
        m_label2->setGeometry({720, 240, 13212, 492});
        m_label2->setVisible(false); // as the layout leaves it
        const double tops[4] = {3600, 4440, 5280, 2040};
        for (int i = 0; i < 4; ++i)
            m_option1[size_t(i)]->setGeometry({13320, tops[i], 612, 492});
        m_option2->setGeometry({13320, 6120, 612, 492});

        FormPlatform p;
        p.MSComm1 = &m_port;
        p.RichTextBox1 = &m_window->terminalView();
        p.RichTextBox2 = &m_rtb2;
        p.RichTextBox3 = m_rtb3.get();
        p.Text1 = m_text1.get();
        p.Label1 = m_label1.get();
        p.Label2 = m_label2.get();
        for (int i = 0; i < 4; ++i)
            p.Option1[size_t(i)] = m_option1[size_t(i)].get();
        p.Option2 = m_option2.get();
        p.Timer1 = &m_timers[0];
        p.Timer2 = &m_timers[1];
        p.Timer3 = &m_timers[2];
        p.Timer5 = &m_timers[3];
        p.Timer6 = &m_timers[4];
        p.window = m_window.get();
        p.surface = m_window.get();
        p.dialogs = m_dialogs.get();
        p.clipboard = &m_clipboard;
        p.clock = &m_clock;
        p.events = &m_events;
        p.files = m_files.get();
        m_form = std::make_unique<Form1>(p);
        m_form->Form_Load();
        const Rect l1 = m_form->session().ui.Label1.geometry();
        m_form->session().page.zuobiaox = l1.left;
        m_form->session().page.zuobiaoy = l1.top;
        QCoreApplication::processEvents();
    }
    ~Bench()
    {
        m_form.reset();
        m_window->close();
        m_window.reset();
        QCoreApplication::processEvents();
    }

    // The terminal view on screen instead of the picture screen.
    void showTerminalView() { m_form->session().ui.RichTextBox1.setVisible(true); }
    // A plain click on the drawing area: capture logging off, so the page text keeps growing.
    void loggingOff() { m_form->Label1_MouseDown(mouse::Left, 0); }

    // Pushes text through the receive event in chunks, one event-loop pass after each.
    // Returns the CPU seconds spent in the receive handler.
    double push(const QString &text, qsizetype chunk)
    {
        double handler = 0;
        for (qsizetype at = 0; at < text.size(); at += chunk) {
            const double t0 = threadCpuSeconds();
            m_port.deliver(QStringView(text).mid(at, chunk));
            handler += threadCpuSeconds() - t0;
            QCoreApplication::processEvents();
        }
        return handler;
    }

    static double threadCpuSeconds()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }

    qint64 logSize() const { return QFile(m_files->path(QStringLiteral("/110.txt"))).size(); }

private:
    QTemporaryDir m_dir;
    VirtualClock m_clock;
    std::unique_ptr<DiskFiles> m_files;
    std::unique_ptr<MainWindow> m_window;
    FedPort m_port;
    MemoryTextView m_rtb2{QStringLiteral("RichTextBox2")};
    std::unique_ptr<QtTextView> m_rtb3;
    std::unique_ptr<QtTextBox> m_text1;
    std::unique_ptr<QtLabel> m_label1;
    std::unique_ptr<QtLabel> m_label2;
    std::array<std::unique_ptr<QtOptionButton>, 4> m_option1;
    std::unique_ptr<QtOptionButton> m_option2;
    std::array<QtTimer, 5> m_timers;
    std::unique_ptr<QtDialogs> m_dialogs;
    QtClipboard m_clipboard;
    CoreEventLoop m_events;
    std::unique_ptr<Form1> m_form;
};

const QString &config()
{
    static const QString text = runningConfig();
    return text;
}

void report(benchmark::State &state, qint64 chars, double handlerSeconds)
{
    state.counters["chars/s"] = benchmark::Counter(double(chars), benchmark::Counter::kIsRate);
    state.counters["cpu_s_per_MB"] = benchmark::Counter(
        double(chars) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["handler_chars/s"] = double(chars) / handlerSeconds;
    state.counters["handler_cpu_s_per_MB"] = handlerSeconds / (double(chars) / 1e6);
}

// Arguments: characters per receive event; 0 picture screen, 1 terminal view shown.
void BM_ReceivePath(benchmark::State &state)
{
    Bench bench;
    if (state.range(1))
        bench.showTerminalView();
    const QString &text = config();
    qint64 chars = 0;
    double handler = 0;
    for (auto _ : state) {
        handler += bench.push(text, state.range(0));
        chars += text.size();
    }
    report(state, chars, handler);
    state.counters["log_MB"] = double(bench.logSize()) / 1e6;
}
BENCHMARK(BM_ReceivePath)
    ->ArgNames({"chunk", "view"})
    ->Args({460, 0})
    ->Args({10240, 0})
    ->Args({460, 1})
    ->Args({10240, 1})
    ->Unit(benchmark::kMillisecond);

// Pushes at least `total` characters of switch output in 460-character events.
void pushAtLeast(benchmark::State &state, Bench &bench, qint64 total)
{
    const QString &text = config();
    qint64 chars = 0;
    double handler = 0;
    while (chars < total) {
        handler += bench.push(text, 460);
        chars += text.size();
    }
    report(state, chars, handler);
}

// Capture logging off (a click on the drawing area): the page text is never emptied and grows
// with everything received; the receive path must stay linear in it.
void BM_ReceiveLoggingOff(benchmark::State &state)
{
    for (auto _ : state) {
        Bench bench;
        bench.loggingOff();
        pushAtLeast(state, bench, 5 * 1000 * 1000);
    }
}
BENCHMARK(BM_ReceiveLoggingOff)->Iterations(1)->Unit(benchmark::kSecond);

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// 20 MB in manual control with the terminal view shown; resident memory afterwards.
void BM_Resident20MB(benchmark::State &state)
{
    for (auto _ : state) {
        Bench bench;
        bench.showTerminalView();
        pushAtLeast(state, bench, 20 * 1000 * 1000);
        state.counters["rss_MB"] = double(residentKb()) / 1024.0;
        state.counters["log_MB"] = double(bench.logSize()) / 1e6;
    }
}
BENCHMARK(BM_Resident20MB)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
