/*
 * Builds the session with a callback for logs whose held bytes were refused, then sets up the
 * timers and the serial port's handlers. Every event entry point is one call through the session's
 * handler gate, tagged Input, Receive or Tick. Each timer tick also passes its timer. Port errors
 * and reconnects set only Label1's caption.
 */
#include "session/Form1.h"

#include "automation/MacListQuery.h"
#include "automation/MacListSplit.h"
#include "automation/MacProgramming.h"
#include "automation/ReceiveDispatch.h"
#include "automation/UpgradeSequencer.h"
#include "keyboard/ViewKeys.h"
#include "keyboard/WindowKeys.h"
#include "modes/Layout.h"
#include "modes/ModeButtons.h"
#include "modes/ScriptSender.h"
#include "session/KeyRouting.h"
#include "session/PortSelection.h"
#include "session/Startup.h"
#include "textlog/CopyAndSend.h"
#include "textlog/LineSplitters.h"
#include "textlog/PagePrinter.h"
#include "textlog/SwitchLog.h"

namespace bt
{

using Kind = HandlerGate::Kind;

Form1::Form1(const FormPlatform &p)
    : m_session(p, [this](const LogRefusals &refused) { logsRefused(refused); }), ui(m_session.ui)
{
    installHandlers();
}

void Form1::logsRefused(const LogRefusals &refused)
{
    // A refusal for the capture log's path goes to the capture handler; every other path is
    // treated as a switch's log.
    for (const LogRefusal &r : refused) {
        if (r.path == m_session.captureLogPath)
            captureLogRefused(m_session, r.why);
        else
            switchLogRefused(m_session, r.path, r.why);
    }
}

void Form1::installHandlers()
{
    ui.Timer1.setInterval(50);
    ui.Timer2.setInterval(3000);
    ui.Timer3.setInterval(1000);
    ui.Timer5.setInterval(3000);
    ui.Timer6.setInterval(1200);
    // All five timers start disabled whatever their interval; setting an interval does not start
    // one.
    for (Timer *t : {&ui.Timer1, &ui.Timer2, &ui.Timer3, &ui.Timer5, &ui.Timer6})
        t->setEnabled(false);
    ui.Timer1.setTickHandler([this] { Timer1_Timer(); });
    ui.Timer2.setTickHandler([this] { Timer2_Timer(); });
    ui.Timer3.setTickHandler([this] { Timer3_Timer(); });
    ui.Timer5.setTickHandler([this] { Timer5_Timer(); });
    ui.Timer6.setTickHandler([this] { Timer6_Timer(); });
    ui.MSComm1.setCommHandler([this](int commEvent) {
        // Only receive events reach MSComm1_OnComm; every other comm event code is ignored.
        if (commEvent == SerialPort::ComEvReceive)
            MSComm1_OnComm();
    });
    ui.MSComm1.setErrorHandler([this](const QString &reason) { onPortError(reason); });
    ui.MSComm1.setReconnectHandler([this] { onPortReconnected(); });
}

// ---- Entry points: each a thin call through the gate ------------------------------------

void Form1::Form_Load()
{
    gate().run(Kind::Input, [this] { formLoad(m_session); });
}
void Form1::Form_QueryUnload(int &cancel)
{
    // Captured by reference so that cancel reaches the caller: 1 keeps the window open when
    // macMayClose refuses.
    gate().run(Kind::Input, [&] { cancel = macMayClose(m_session) ? 0 : 1; });
}
void Form1::Form_Unload()
{
    gate().run(Kind::Input, [this] { formUnload(m_session); });
}
void Form1::Form_Resize()
{
    gate().run(Kind::Input, [this] { formResize(m_session); });
}
void Form1::Form_Click()
{
    gate().run(Kind::Input, [this] { formClick(m_session); });
}

void Form1::Form_KeyDown(int &keyCode, int shift)
{
    gate().run(Kind::Input, [&] { formKeyDown(m_session, keyCode, shift); });
}

void Form1::Form_KeyPress(int &keyAscii)
{
    gate().run(Kind::Input, [&] {
        // The window key press gets macSwitch as its callback for the key code, which it may
        // change.
        formKeyPress(m_session, keyAscii, [this](int &k) { macSwitch(m_session, k); });
    });
}

void Form1::Text1_MouseDown(int, int)
{
    gate().run(Kind::Input, [this] { text1MouseDown(m_session); });
}

void Form1::Text1_KeyPress(int &keyAscii)
{
    gate().run(Kind::Input, [&] { text1KeyPress(m_session, keyAscii); });
}

void Form1::RichTextBox1_KeyDown(int &keyCode, int shift)
{
    gate().run(Kind::Input, [&] { viewKeyDown(m_session, keyCode, shift); });
}

void Form1::RichTextBox1_KeyPress(int &keyAscii)
{
    gate().run(Kind::Input, [&] { viewKeyPress(m_session, keyAscii); });
}

void Form1::RichTextBox1_MouseUp(int button, int shift)
{
    // [=, this] copies button and shift into the closure, next to this.
    gate().run(Kind::Input, [=, this] { viewMouseUp(m_session, button, shift); });
}

void Form1::RichTextBox1_MouseDown(int button, int shift)
{
    gate().run(Kind::Input, [=, this] { viewMouseDown(m_session, button, shift); });
}

void Form1::RichTextBox3_DblClick()
{
    gate().run(Kind::Input, [this] { richTextBox3DblClick(m_session); });
}

void Form1::Label1_MouseDown(int button, int shift)
{
    gate().run(Kind::Input, [=, this] { label1MouseDown(m_session, button, shift); });
}

void Form1::MSComm1_OnComm()
{
    gate().run(Kind::Receive, [this] { onComm(m_session); });
}

void Form1::Option1_Click(int index)
{
    gate().run(Kind::Input, [=, this] { option1Click(m_session, index); });
}

void Form1::Option2_MouseUp(int, int)
{
    gate().run(Kind::Input, [this] { option2MouseUp(m_session); });
}

void Form1::Timer1_Timer()
{
    // Ticks run as Kind::Tick, and the gate is given the timer that fired.
    gate().run(
        Kind::Tick, [this] { timer1Tick(m_session); }, &ui.Timer1);
}
void Form1::Timer2_Timer()
{
    gate().run(
        Kind::Tick, [this] { timer2Tick(m_session); }, &ui.Timer2);
}
void Form1::Timer3_Timer()
{
    gate().run(
        Kind::Tick, [this] { timer3Tick(m_session); }, &ui.Timer3);
}
void Form1::Timer5_Timer()
{
    gate().run(
        Kind::Tick, [this] { timer5Tick(m_session); }, &ui.Timer5);
}
void Form1::Timer6_Timer()
{
    gate().run(
        Kind::Tick, [this] { timer6Tick(m_session); }, &ui.Timer6);
}

void Form1::onPortError(const QString &reason)
{
    gate().run(Kind::Input, [this, reason] {
        // The caption names the reason the port gave when it closed itself.
        ui.Label1.setCaption(
            QStringLiteral("串口已断开：%1。请检查串口线后重新打开串口。").arg(reason));
    });
}

void Form1::onPortReconnected()
{
    gate().run(Kind::Input, [this] {
        // The port number and settings are read from MSComm1 when the caption is set.
        ui.Label1.setCaption(QStringLiteral("串口 COM%1 已重新连接（%2），可以继续工作。")
                                 .arg(ui.MSComm1.commPort())
                                 .arg(ui.MSComm1.settings()));
    });
}

} // namespace bt
