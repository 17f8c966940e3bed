#pragma once
// Form1: the main window's shared state and its event entry points.
//
// The state is the session state table (fields of the window) and the module-wide tables,
// as plain public members with their established names; every handler works on it. The
// controls and the platform services are reached through small interfaces (platform/).
//
// Each entry point (MSComm1_OnComm, Form_Click, Timer1_Timer, ...) runs through the
// handler gate and is a thin call into the unit of its subsystem that owns the behaviour:
//   session/     start-up, port selection, window-level and view-level keys
//   automation/  receive dispatch and plain path, upgrade sequencer, MAC programming,
//                MAC list query and split
//   textlog/     line splitters, page printer and capture log viewer, copy-and-send
//   modes/       mode buttons, script sending and factory reset, window layout
// Form1 itself owns no behaviour beyond that routing, `delay` and the dialog helpers.

#include "automation/MacTable.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/SerialPort.h"
#include "platform/TextView.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "session/HandlerGate.h"
#include "textlog/SwitchLog.h"

#include <QString>

#include <array>
#include <vector>

namespace bt
{

// Everything Form1 is wired to. All pointers must be set; they outlive the Form1.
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
};

// Fixed texts used by more than one unit.
inline const QString kAppTitle = QStringLiteral("串口通信");
inline constexpr int kKeybufSize = 10241;  // keybuf 0..10240
inline constexpr int kHistSize = 1001;     // histline 0..1000
inline constexpr int kRxcharSize = 10241;  // rxchar 0..10240
inline constexpr int kBslineSize = 10241;  // bsline 0..10240
inline constexpr int kTslineSize = 102401; // tsline 0..102400
inline constexpr int kQlineSize = 100001;  // qline 0..100000
inline constexpr int kQrecSize = 3001;     // qrec 0..3000
inline constexpr int kInputLen = 10240;    // characters per read of the port

// Key and character codes the handlers test (the window system's virtual key codes).
namespace key
{
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Escape = 27;
inline constexpr int Up = 38;
inline constexpr int Down = 40;
inline constexpr int ShiftMask = 1;
inline constexpr int CtrlMask = 2;
inline constexpr int AltMask = 4;
} // namespace key

// Mouse buttons as the handlers receive them.
namespace mouse
{
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Middle = 4;
} // namespace mouse

class Form1
{
public:
    explicit Form1(const FormPlatform &p);
    Form1(const Form1 &) = delete;
    Form1 &operator=(const Form1 &) = delete;

    // ---- Controls and services -------------------------------------------------------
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
    Clock &clock;
    EventLoop &events;
    Files &files;

    // Form1.KeyPreview: the window-level key handlers see keys first.
    bool KeyPreview = false;
    // Image1: the holder the background picture is stretched to.
    Rect image1{2160, 1680, 10332, 5412};

    // ---- Session state: fields of the window -----------------------------------------
    double goodgirl = 0;        // insertion position of the terminal view
    bool ggirl = false;         // the received chunk is a progress flood and is dropped
    bool outs = false;          // echo control: False while a Tab completion's echo is skipped
    QString ntf;                // text whose echo the receive path skips
    QString ntfenter;           // command text after "#" found by the Tab scan
    long long bntxb = 0;        // suffix length at which the Tab scan found "#"
    long long bntxc = 0;        // suffix length at which the Tab scan found a carriage return
    long long ib = 0;           // next free slot of keybuf
    QString sib;                // line composed at the last Enter, or the last Tab text
    double hold = 0;            // pacing factor: delay(hold) after each character or line
    bool tnt = false;           // time-stamp mode of the receive path
    long long ddm = 0;          // number of time stamps inserted
    QString band;               // line settings chosen when the port was opened
    bool ctrlb = false;         // machine control
    bool ctrlc = false;         // MAC programming on
    bool bs = false;            // BIOS script pending
    bool os = false;            // OS script pending
    bool sd = false;            // file or erase script pending for the paced sender
    QString bstring;            // text of the current script
    long long scn = 0;          // lines of the last bsfun split, plus 1
    long long scd = 0;          // scan position of the last bsfun split
    bool bub = false;           // boot-menu catch armed
    bool configbo = false;      // test configuration import requested
    bool configrestart = false; // test configuration sent, waiting for "[OK]"
    bool holdbios = false;      // BIOS script sent
    bool holdos = false;        // OS script sent
    bool biosos = false;        // BIOS stage finished, OS stage armed
    bool rongchuobs = false;    // Ctrl+B sent for the BIOS stage
    bool rongchuoos = false;    // Ctrl+B sent for the OS stage or the MAC job
    double alo = 0;             // seconds counted by the upgrade watchdog
    bool macbios = false;       // MAC command sent, waiting for its confirmation
    double macna = 0;           // next MAC table row to program
    double lmc = 0;             // rows of the MAC table
    bool dochang = false;       // capture logging on
    QString ufo;                // line-break character of the page printer
    double yien = 0;            // line step of the page printer, twips
    double zuobiaox = 0;        // x of the page printer's next character
    double zuobiaoy = 0;        // y of the page printer's next character
    long long tn = 0;           // page counter of the capture log viewer
    double tscn = 0;            // lines of the capture log cut for the viewer, plus 1
    bool clip = false;          // a selection was copied; enables the right-button paste
    double sdline = 0;          // next script line of the paced sender
    // The operator has been told that "/110.txt" cannot be written (told once).
    bool captureLogWarned = false;
    // Why "/macna.txt" could not be used at start-up (it exists but is unreadable, empty or
    // not a number); empty when it was read or is missing. MAC programming refuses to start
    // while it is set, so that a damaged counter never hands out row 0 again.
    QString macnaProblem;
    // The last counter write failed: the row in macna is not in "/macna.txt" yet, and MAC
    // programming stays off until a write of it succeeds (tried again at Esc).
    bool macnaUnsaved = false;
    // The MAC list last loaded had line ends other than CR LF (read as CR LF).
    bool macListLineEndsChanged = false;
    // The console log of the switch on the line (MAC programming and the upgrade course).
    SwitchLogState switchLog;

    // ---- Module-wide values ------------------------------------------------------------
    std::vector<QString> keybuf = std::vector<QString>(kKeybufSize);
    std::vector<QString> histline = std::vector<QString>(kHistSize);
    int histcount = 0;
    int histpos = 0;
    bool histrecall = false;
    bool keyoff = false;
    int lastport = 0;
    bool tabecho = false;
    double rxpos = 0;
    std::vector<QString> rxchar = std::vector<QString>(kRxcharSize);
    std::vector<QString> bsline = std::vector<QString>(kBslineSize);
    std::vector<QString> tsline = std::vector<QString>(kTslineSize);
    std::vector<QString> qline = std::vector<QString>(kQlineSize);
    std::vector<QString> qrec = std::vector<QString>(kQrecSize);
    MacTable mactab;

    // ---- Event entry points ------------------------------------------------------------
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void Form_Click();
    void Form_KeyDown(int &keyCode, int shift);
    void Form_KeyPress(int &keyAscii);
    void Text1_MouseDown(int button, int shift);
    void Text1_KeyPress(int &keyAscii);
    void RichTextBox1_KeyDown(int &keyCode, int shift);
    void RichTextBox1_KeyPress(int &keyAscii);
    void RichTextBox1_MouseUp(int button, int shift);
    void RichTextBox1_MouseDown(int button, int shift);
    void RichTextBox3_DblClick();
    void Label1_MouseDown(int button, int shift);
    void Label2_Change() {}
    void Label2_DblClick() {}
    void MSComm1_OnComm();
    void Option1_Click(int index);
    void Option2_MouseUp(int button, int shift);
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer5_Timer();
    void Timer6_Timer();

    // A key typed anywhere in the window, routed the way key preview routes it: the
    // window-level handlers first while KeyPreview is on, then the handlers of the control
    // that has the focus. Returns true when the key was consumed, so that the focused
    // control's own editing must not see it. keyAscii is 0 for keys without a character.
    bool routeKeyDown(int keyCode, int shift);
    bool routeKeyPress(int keyAscii);

    // The port reported a read or resource error and closed itself.
    void onPortError(const QString &reason);
    // The port found its device again and reopened it with the same settings.
    void onPortReconnected();

    // ---- Procedures shared by the units --------------------------------------------------
    // Waits more than ns x 20 ms without processing events.
    void delay(double ns);
    void bsfun(const QString &st);
    void tsfun(QString &tst);
    bool shangcb(const QString &shtest) const;
    void printboy(const QString &girl);
    void copyandsend(const QString &copycontent);
    double query1(const QString &qqrs);
    QString devision1();
    static void AutoSwitchLine(TextView &richText, bool bSwitch);
    // Insert a received text at goodgirl, draw it and append it to the page text.
    void chunkDisplay(const QString &s);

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

    HandlerGate &gate() { return m_gate; }

private:
    void installHandlers();

    std::array<OptionButton *, 4> m_option1;
    HandlerGate m_gate;
};

} // namespace bt
