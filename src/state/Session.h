#pragma once
// The session: the state every handler shares (one member per group of SessionState.h, each
// written by its owner), the form's controls (f.ui), the services of the platform it works
// on, and the few services every unit uses: delay, output to the port, the message box and
// the open-file dialog, and the one pass of pending events. The units of textlog, terminal,
// keyboard, automation and modes take a Session; Form1 (session/) owns one and adds the
// event entry points.
//
// The timers, all on the window's thread:
//   Timer1  50 ms    the paced sender of a chosen or erase script, a line a tick
//   Timer2  3000 ms  the MAC programming watchdog
//   Timer3  1000 ms  the upgrade watchdog (a warning past 120 ticks)
//   Timer5  3000 ms  one-shot: the final line end of a factory reset
//   Timer6  1200 ms  one-shot: the second paint of the background picture

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/MacRegistry.h"
#include "platform/SerialPort.h"
#include "platform/TextView.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "state/HandlerGate.h"
#include "state/SessionState.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace bt
{

// Everything the session is wired to. All pointers but registry must be set; they outlive the
// session.
struct FormPlatform {
    SerialPort *MSComm1 = nullptr;
    TextView *RichTextBox1 = nullptr;
    TextView *RichTextBox2 = nullptr;
    TextView *RichTextBox3 = nullptr;
    TextBox *Text1 = nullptr;
    Label *Label1 = nullptr;
    Label *Label2 = nullptr;
    std::array<OptionButton *, 4> Option1{};
    OptionButton *Option2 = nullptr;
    Timer *Timer1 = nullptr;
    Timer *Timer2 = nullptr;
    Timer *Timer3 = nullptr;
    Timer *Timer5 = nullptr;
    Timer *Timer6 = nullptr;
    Window *window = nullptr;
    Surface *surface = nullptr;
    Dialogs *dialogs = nullptr;
    Clipboard *clipboard = nullptr;
    Clock *clock = nullptr;
    EventLoop *events = nullptr;
    Files *files = nullptr;
    // The factory's MAC registry; none when the bench keeps its MAC rows in its folder only.
    MacRegistry *registry = nullptr;
};

// The form's controls, and the dialogs and clipboard the handlers drive (f.ui.Label1 ...).
class FormControls
{
public:
    explicit FormControls(const FormPlatform &p);

    SerialPort &MSComm1;
    TextView &RichTextBox1;
    TextView &RichTextBox2;
    TextView &RichTextBox3;
    TextBox &Text1;
    Label &Label1;
    Label &Label2;
    OptionButton &Option1(int index) { return *m_option1.at(size_t(index)); }
    OptionButton &Option2;
    Timer &Timer1;
    Timer &Timer2;
    Timer &Timer3;
    Timer &Timer5;
    Timer &Timer6;
    Window &window;
    Surface &surface;
    Dialogs &dialogs;
    Clipboard &clipboard;

    // Releases all five mode buttons.
    void releaseAllButtons();

private:
    std::array<OptionButton *, 4> m_option1;
};

class Session
{
public:
    // Held log bytes the system refused when they were written out, as they are found.
    using LogsRefused = std::function<void(const LogRefusals &)>;

    // onLogsRefused hears of every refusal (it may be empty: nobody is told).
    explicit Session(const FormPlatform &p, LogsRefused onLogsRefused = {});
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // ---- State, by owner (SessionState.h says who writes each group) -------------------
    KeyLineState keyLine; // the keyboard
    ReceiveState receive; // the receive path
    ModeState mode;       // the mode buttons, the port box and the layout
    PageState page;       // the page printer and capture log
    ScriptState script;   // the mode buttons, the line splitter and the paced sender
    UpgradeState upgrade; // the upgrade sequencer
    MacState mac;         // MAC programming and the MAC list query and split

    // ---- Controls and services -------------------------------------------------------
    FormControls ui;
    Clock &clock;
    EventLoop &events;
    Files &files;
    MacRegistry *const registry; // may be null
    // The capture log's path, worked out once: the page printer appends to it at every page.
    const QString captureLogPath;

    // The console log of the switch on the line (MAC programming and the upgrade course).
    SwitchLogState switchLog;
    // What this folder sent to switches and what became of it (MAC programming).
    MacLedger macLedger;

    // ---- Services ------------------------------------------------------------------------
    // Waits more than ns x 20 ms without processing events.
    void delay(double ns);
    // A message box; boxes without a caption of their own carry the application title.
    Answer msgBox(const QString &text, Buttons buttons, const QString &title = kAppTitle,
                  DefaultButton defaultButton = DefaultButton::First);
    QString showOpenDialog(const QString &filter);
    // Process pending window events once.
    void doEvents();
    // Writes to the port only while it is open (the handlers that write without checking
    // go through here, so a closed port ignores them).
    void output(const QString &text);
    void clearOutput();
    // The factory's registry (set), for a call that may wait for its server up to the
    // adapter's time limit: what the logs hold goes to the system first.
    MacRegistry &askRegistry();

    // ---- Logs ------------------------------------------------------------------------------
    // Appends a record to a log the files hold open (Files::appendLog). What the logs hold
    // reaches the disk within about a second, also inside a long handler: it is handed to
    // the system at the first wait, pass of events or append once the oldest of it is
    // kLogWriteAge old (a wait that would take it past that age writes it first), and
    // whenever the outermost handler returns, a box is about to wait or the registry is
    // asked. A write the system refuses then is reported at once (to onLogsRefused).
    bool appendLog(const QString &path, QStringView text, QStringView tail, QString *error);
    static constexpr std::chrono::milliseconds kLogWriteAge{500};

    HandlerGate &gate() { return m_gate; }

private:
    // Writes the held logs when their oldest text will be kLogWriteAge old by `by`.
    void writeLogsDue(Clock::Duration by);
    void writeLogs();
    void closeLogs();
    // Adds what the registry has to tell the operator to Label1.
    void sayRegistryNotice();

    void logsRefused(const LogRefusals &refused);

    LogsRefused m_onLogsRefused;
    HandlerGate m_gate;
    // When the oldest text the logs hold (as far as the session knows) was appended.
    std::optional<Clock::Duration> m_logsHeldSince;
};

} // namespace bt
