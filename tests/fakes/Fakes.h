#pragma once
// Recording fakes of every platform interface, for running Form1's handlers without a
// display or a device: a virtual clock with virtual timers, a serial port that records
// each write with its virtual time, scripted message-box answers, a surface that records
// what is drawn, a clipboard and an event loop that runs what a test queues for its pass.

#include "Journal.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/MemoryTextView.h"
#include "platform/SerialPort.h"
#include "platform/Timer.h"
#include "platform/Window.h"

#include <deque>
#include <functional>
#include <vector>

namespace bt::fake
{

using Duration = std::chrono::nanoseconds;
constexpr Duration ms(double v)
{
    return Duration(static_cast<long long>(v * 1e6));
}

class FakeTimer;

// Virtual time. sleepUntil() jumps to the deadline without running timers (a blocking wait
// processes no events); runFor() plays the event loop: it fires due timers in time order.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(Journal &j) : m_journal(j) {}
    Duration now() const override { return m_now; }
    void sleepUntil(Duration deadline) override;
    QString generalDateTime() const override { return m_dateTime; }
    // 2026-12-13 10:20:30 at virtual time 0, moving with it.
    QDateTime localDateTime() const override
    {
        return QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30))
            .addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_now).count());
    }

    void advance(Duration d);
    // Runs the event loop for d: timers fire at their due times.
    void runFor(Duration d);
    void setDateTime(const QString &s) { m_dateTime = s; }
    void addTimer(FakeTimer *t) { m_timers.push_back(t); }
    // Total time spent in blocking waits.
    Duration slept() const { return m_slept; }

private:
    Journal &m_journal;
    Duration m_now{0};
    Duration m_slept{0};
    QString m_dateTime = QStringLiteral("2026/12/13 10:20:30");
    std::vector<FakeTimer *> m_timers;
};

class FakeTimer final : public Timer
{
public:
    FakeTimer(const QString &name, FakeClock &clock, Journal &j);
    void setInterval(int ms) override { m_interval = ms; }
    int interval() const override { return m_interval; }
    void setEnabled(bool on) override;
    bool isEnabled() const override { return m_enabled; }
    void setTickHandler(std::function<void()> h) override { m_tick = std::move(h); }

    Duration due() const { return m_due; }
    void fire();
    int ticks() const { return m_ticks; }

private:
    QString m_name;
    FakeClock &m_clock;
    Journal &m_journal;
    int m_interval = 0;
    bool m_enabled = false;
    Duration m_due{0};
    int m_ticks = 0;
    std::function<void()> m_tick;
};

struct PortWrite {
    Duration at;
    QString text;
};

class FakeSerialPort final : public SerialPort
{
public:
    FakeSerialPort(FakeClock &clock, Journal &j) : m_clock(clock), m_journal(j) {}

    bool open(const PortSettings &settings) override;
    int commPort() const override { return m_commPort; }
    QString settings() const override { return m_settings; }
    PortError lastError() const override { return m_error; }
    void close() override;
    bool isOpen() const override { return m_open; }
    QStringList availablePorts() const override { return m_available; }

    void write(const QString &text) override;
    void clearOutput() override;
    int charsAvailable() override { return int(m_input.size()); }
    QString read() override;

    void setCommHandler(std::function<void(int)> h) override { m_onComm = std::move(h); }
    void setErrorHandler(std::function<void(const QString &)> h) override
    {
        m_onError = std::move(h);
    }

    // Test side.
    void feed(const QString &text) { m_input += text; }
    // Feeds text and raises the receive event, as the port does when characters arrive.
    void receive(const QString &text);
    void raise(int commEvent);
    void failError(const QString &reason); // the device goes away
    void setOpenFailure(const PortError &e) { m_failOpen = true, m_error = e; }
    void setOpen(bool open) { m_open = open; }
    void setAvailable(const QStringList &ports) { m_available = ports; }
    // Sees every write that reaches the wire, before it is recorded (the device on the line).
    void beforeWrite(std::function<void(const QString &)> f) { m_beforeWrite = std::move(f); }
    // Called after each write is recorded (to look at the world in the middle of a handler).
    void onWrite(std::function<void(const PortWrite &)> f) { m_onWrite = std::move(f); }

    // Opens and closes in order: "open COM1 9600,n,8,1 reads of 10240", "close".
    const QStringList &properties() const { return m_properties; }
    const std::vector<PortWrite> &writes() const { return m_writes; }
    // Everything written, joined.
    QString written() const;
    int clears() const { return m_clears; }
    int opens() const { return m_opens; }
    int closes() const { return m_closes; }
    void clearRecord();

private:
    void property(const QString &p);

    FakeClock &m_clock;
    Journal &m_journal;
    int m_commPort = 0;
    int m_inputLen = 0;
    QString m_settings;
    bool m_open = false;
    bool m_failOpen = false;
    PortError m_error;
    QString m_input;
    QStringList m_properties;
    QStringList m_available{QStringLiteral("/dev/ttyS0")};
    std::vector<PortWrite> m_writes;
    int m_clears = 0;
    int m_opens = 0;
    int m_closes = 0;
    std::function<void(int)> m_onComm;
    std::function<void(const QString &)> m_onError;
    std::function<void(const QString &)> m_beforeWrite;
    std::function<void(const PortWrite &)> m_onWrite;
};

class FakeTextView final : public MemoryTextView
{
public:
    using MemoryTextView::MemoryTextView;
};

class FakeLabel final : public Label
{
public:
    FakeLabel(const QString &name, Journal &j) : m_name(name), m_journal(j) {}
    Rect geometry() const override { return m_geometry; }
    void setGeometry(const Rect &r) override { m_geometry = r; }
    bool isVisible() const override { return m_visible; }
    void setVisible(bool v) override { m_visible = v; }
    void setFocus() override {}
    bool hasFocus() const override { return false; }
    QString caption() const override { return m_caption; }
    void setCaption(const QString &c) override;
    void appendCaption(const QString &t) override { m_caption.append(t); }
    double fontSize() const override { return m_fontSize; }
    void setFontSize(double p) override { m_fontSize = p; }

private:
    QString m_name;
    Journal &m_journal;
    Rect m_geometry;
    bool m_visible = true;
    QString m_caption;
    double m_fontSize = 16.5;
};

class FakeTextBox final : public TextBox
{
public:
    Rect geometry() const override { return m_geometry; }
    void setGeometry(const Rect &r) override { m_geometry = r; }
    bool isVisible() const override { return m_visible; }
    void setVisible(bool v) override { m_visible = v; }
    void setFocus() override { m_focus = true; }
    bool hasFocus() const override { return m_focus; }
    QString text() const override { return m_text; }
    void setText(const QString &t) override { m_text = t; }
    bool isLocked() const override { return m_locked; }
    void setLocked(bool l) override { m_locked = l; }
    void setBackgroundColor(Rgb c) override { m_colour = c; }
    void selectAll() override { m_selectedAll = true; }
    // The whole text was selected (typing replaces it); typing clears the mark.
    bool selectedAll() const { return m_selectedAll; }
    void clearSelection() { m_selectedAll = false; }

    void setHasFocus(bool f) { m_focus = f; }
    Rgb backgroundColor() const { return m_colour; }

private:
    Rect m_geometry;
    bool m_visible = true;
    bool m_focus = false;
    QString m_text = QStringLiteral("1");
    bool m_locked = false;
    bool m_selectedAll = false;
    Rgb m_colour;
};

class FakeOptionButton final : public OptionButton
{
public:
    explicit FakeOptionButton(const QString &caption) : m_caption(caption) {}
    Rect geometry() const override { return m_geometry; }
    void setGeometry(const Rect &r) override { m_geometry = r; }
    bool isVisible() const override { return m_visible; }
    void setVisible(bool v) override { m_visible = v; }
    void setFocus() override { m_focus = true; }
    bool hasFocus() const override { return m_focus; }
    QString caption() const override { return m_caption; }
    void setCaption(const QString &c) override { m_caption = c; }
    bool value() const override { return m_value; }
    void setValue(bool v) override { m_value = v; }

private:
    Rect m_geometry;
    bool m_visible = true;
    bool m_focus = false;
    QString m_caption;
    bool m_value = false;
};

class FakeWindow final : public Window
{
public:
    explicit FakeWindow(Journal &j) : m_journal(j) {}
    QString caption() const override { return m_caption; }
    void setCaption(const QString &c) override;
    double width() const override { return m_width; }
    double height() const override { return m_height; }
    double screenWidth() const override { return m_screenWidth; }
    double screenHeight() const override { return m_screenHeight; }
    void setBackgroundColor(Rgb c) override { m_colour = c; }
    void setBackgroundPicture(bool shown) override
    {
        m_picture = shown;
        m_pictureFile.clear();
    }
    bool hasBackgroundPicture() const override { return m_picture; }
    bool loadPicture(const QString &file) override;
    void show() override { m_shown = true; }
    // The file last loaded as the window's picture ("" for the built-in one or none).
    QString pictureFile() const { return m_pictureFile; }

    void setSize(double w, double h) { m_width = w, m_height = h; }
    void setScreenSize(double w, double h) { m_screenWidth = w, m_screenHeight = h; }
    Rgb backgroundColor() const { return m_colour; }
    bool shown() const { return m_shown; }

private:
    Journal &m_journal;
    QString m_caption = QStringLiteral("Orvella 串口通信");
    // The design size: client area 14565 x 8595 plus a thin frame and a title bar.
    double m_width = 14685;
    double m_height = 9420;
    double m_screenWidth = 28800;
    double m_screenHeight = 16200;
    Rgb m_colour;
    bool m_picture = true;
    QString m_pictureFile;
    bool m_shown = false;
};

struct Drawn {
    double x;
    double y;
    QString text;
};

struct PictureDrawn {
    QString file;
    Rect target;
};

class FakeSurface final : public Surface
{
public:
    explicit FakeSurface(Journal &j) : m_journal(j) {}
    void drawText(double x, double y, const QString &text) override;
    // Each character is charWidth twips wide (120 unless a test sets another).
    double textWidth(const QString &text) const override
    {
        return m_charWidth * double(text.size());
    }
    bool drawPicture(const QString &file, const Rect &target) override;
    void cls() override;
    void setAutoRedraw(bool on) override { m_autoRedraw = on; }

    void setCharWidth(double w) { m_charWidth = w; }
    // What is drawn since the last cls().
    const std::vector<Drawn> &drawn() const { return m_drawn; }
    QString drawnText() const;
    const std::vector<PictureDrawn> &pictures() const { return m_pictures; }
    int clsCount() const { return m_cls; }
    bool autoRedraw() const { return m_autoRedraw; }

private:
    Journal &m_journal;
    double m_charWidth = 120;
    std::vector<Drawn> m_drawn;
    std::vector<PictureDrawn> m_pictures;
    int m_cls = 0;
    bool m_autoRedraw = false;
};

struct ShownBox {
    QString text;
    Buttons buttons;
    QString title;
    Answer answer;
    DefaultButton defaultButton;
};

class FakeDialogs final : public Dialogs
{
public:
    explicit FakeDialogs(Journal &j) : m_journal(j) {}
    Answer messageBox(const QString &text, Buttons buttons, const QString &title,
                      DefaultButton defaultButton) override;
    QString openFile(const QString &filter) override;

    // Answers in order; with none left a box answers as if closed (Cancel, else No, else Ok).
    void answer(Answer a) { m_answers.push_back(a); }
    void chooseFile(const QString &path) { m_files.push_back(path); }
    // Runs while the box waits (for deferral tests).
    void whileOpen(std::function<void()> f) { m_whileOpen = std::move(f); }
    // Answers the boxes when no scripted answer is left (a simulated operator).
    void setAnswerer(std::function<Answer(const QString &text, Buttons buttons)> f)
    {
        m_answerer = std::move(f);
    }
    const std::vector<ShownBox> &shown() const { return m_shown; }
    const QStringList &filters() const { return m_filters; }

private:
    Journal &m_journal;
    std::deque<Answer> m_answers;
    std::deque<QString> m_files;
    std::vector<ShownBox> m_shown;
    QStringList m_filters;
    std::function<void()> m_whileOpen;
    std::function<Answer(const QString &, Buttons)> m_answerer;
};

class FakeClipboard final : public Clipboard
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &t) override { m_text = t; }
    void clear() override { m_text.clear(); }

private:
    QString m_text;
};

class FakeEventLoop final : public EventLoop
{
public:
    explicit FakeEventLoop(Journal &j) : m_journal(j) {}
    void processPendingEvents() override;
    // Runs once, in the next pass.
    void queue(std::function<void()> f) { m_queue.push_back(std::move(f)); }
    bool pending() const { return !m_queue.empty(); }
    int passes() const { return m_passes; }

private:
    Journal &m_journal;
    std::deque<std::function<void()>> m_queue;
    int m_passes = 0;
};

} // namespace bt::fake
