#include "session/Form1.h"

#include "automation/MacListQuery.h"
#include "automation/MacListSplit.h"
#include "automation/MacProgramming.h"
#include "automation/ReceivePath.h"
#include "automation/UpgradeSequencer.h"
#include "modes/Layout.h"
#include "modes/ModeButtons.h"
#include "modes/ScriptSender.h"
#include "session/Delay.h"
#include "session/KeyRouting.h"
#include "session/PortSelection.h"
#include "session/Startup.h"
#include "session/ViewKeys.h"
#include "session/WindowKeys.h"
#include "textlog/CopyAndSend.h"
#include "textlog/LineSplitters.h"
#include "textlog/PagePrinter.h"

namespace bt
{

using Kind = HandlerGate::Kind;

Form1::Form1(const FormPlatform &p)
    : MSComm1(*p.MSComm1), RichTextBox1(*p.RichTextBox1), RichTextBox2(*p.RichTextBox2),
      RichTextBox3(*p.RichTextBox3), Text1(*p.Text1), Label1(*p.Label1), Label2(*p.Label2),
      Option2(*p.Option2), Timer1(*p.Timer1), Timer2(*p.Timer2), Timer3(*p.Timer3),
      Timer5(*p.Timer5), Timer6(*p.Timer6), window(*p.window), surface(*p.surface),
      dialogs(*p.dialogs), clipboard(*p.clipboard), clock(*p.clock), events(*p.events),
      files(*p.files), m_option1(p.Option1)
{
    installHandlers();
}

void Form1::installHandlers()
{
    Timer1.setInterval(50);
    Timer2.setInterval(3000);
    Timer3.setInterval(1000);
    Timer5.setInterval(3000);
    Timer6.setInterval(1200);
    for (Timer *t : {&Timer1, &Timer2, &Timer3, &Timer5, &Timer6})
        t->setEnabled(false);
    Timer1.setTickHandler([this] { Timer1_Timer(); });
    Timer2.setTickHandler([this] { Timer2_Timer(); });
    Timer3.setTickHandler([this] { Timer3_Timer(); });
    Timer5.setTickHandler([this] { Timer5_Timer(); });
    Timer6.setTickHandler([this] { Timer6_Timer(); });
    MSComm1.setCommHandler([this](int commEvent) {
        if (commEvent == SerialPort::ComEvReceive)
            MSComm1_OnComm();
    });
    MSComm1.setErrorHandler([this](const QString &reason) { onPortError(reason); });
    MSComm1.setReconnectHandler([this] { onPortReconnected(); });
}

// ---- Entry points: each a thin call through the gate ------------------------------------

void Form1::Form_Load()
{
    m_gate.run(Kind::Input, [this] { formLoad(*this); });
}
void Form1::Form_Unload()
{
    m_gate.run(Kind::Input, [this] { formUnload(*this); });
}
void Form1::Form_Resize()
{
    m_gate.run(Kind::Input, [this] { formResize(*this); });
}
void Form1::Form_Click()
{
    m_gate.run(Kind::Input, [this] { formClick(*this); });
}

void Form1::Form_KeyDown(int &keyCode, int shift)
{
    m_gate.run(Kind::Input, [&] { formKeyDown(*this, keyCode, shift); });
}

void Form1::Form_KeyPress(int &keyAscii)
{
    m_gate.run(Kind::Input, [&] { formKeyPress(*this, keyAscii); });
}

void Form1::Text1_MouseDown(int, int)
{
    m_gate.run(Kind::Input, [this] { text1MouseDown(*this); });
}

void Form1::Text1_KeyPress(int &keyAscii)
{
    m_gate.run(Kind::Input, [&] { text1KeyPress(*this, keyAscii); });
}

void Form1::RichTextBox1_KeyDown(int &keyCode, int shift)
{
    m_gate.run(Kind::Input, [&] { viewKeyDown(*this, keyCode, shift); });
}

void Form1::RichTextBox1_KeyPress(int &keyAscii)
{
    m_gate.run(Kind::Input, [&] { viewKeyPress(*this, keyAscii); });
}

void Form1::RichTextBox1_MouseUp(int button, int shift)
{
    m_gate.run(Kind::Input, [=, this] { viewMouseUp(*this, button, shift); });
}

void Form1::RichTextBox1_MouseDown(int button, int shift)
{
    m_gate.run(Kind::Input, [=, this] { viewMouseDown(*this, button, shift); });
}

void Form1::RichTextBox3_DblClick()
{
    m_gate.run(Kind::Input, [this] { richTextBox3DblClick(*this); });
}

void Form1::Label1_MouseDown(int button, int shift)
{
    m_gate.run(Kind::Input, [=, this] { label1MouseDown(*this, button, shift); });
}

void Form1::MSComm1_OnComm()
{
    m_gate.run(Kind::Receive, [this] { onComm(*this); });
}

void Form1::Option1_Click(int index)
{
    m_gate.run(Kind::Input, [=, this] { option1Click(*this, index); });
}

void Form1::Option2_MouseUp(int, int)
{
    m_gate.run(Kind::Input, [this] { option2MouseUp(*this); });
}

void Form1::Timer1_Timer()
{
    m_gate.run(
        Kind::Tick, [this] { timer1Tick(*this); }, &Timer1);
}
void Form1::Timer2_Timer()
{
    m_gate.run(
        Kind::Tick, [this] { timer2Tick(*this); }, &Timer2);
}
void Form1::Timer3_Timer()
{
    m_gate.run(
        Kind::Tick, [this] { timer3Tick(*this); }, &Timer3);
}
void Form1::Timer5_Timer()
{
    m_gate.run(
        Kind::Tick, [this] { timer5Tick(*this); }, &Timer5);
}
void Form1::Timer6_Timer()
{
    m_gate.run(
        Kind::Tick, [this] { timer6Tick(*this); }, &Timer6);
}

bool Form1::routeKeyDown(int keyCode, int shift)
{
    return bt::routeKeyDown(*this, keyCode, shift);
}
bool Form1::routeKeyPress(int keyAscii)
{
    return bt::routeKeyPress(*this, keyAscii);
}

void Form1::onPortError(const QString &reason)
{
    m_gate.run(Kind::Input, [this, reason] {
        Label1.setCaption(
            QStringLiteral("串口已断开：%1。请检查串口线后重新打开串口。").arg(reason));
    });
}

void Form1::onPortReconnected()
{
    m_gate.run(Kind::Input, [this] {
        Label1.setCaption(QStringLiteral("串口 COM%1 已重新连接（%2），可以继续工作。")
                              .arg(MSComm1.commPort())
                              .arg(MSComm1.settings()));
    });
}

// ---- Shared procedures -----------------------------------------------------------------

void Form1::delay(double ns)
{
    bt::delay(clock, ns);
}
void Form1::bsfun(const QString &st)
{
    bt::bsfun(*this, st);
}
void Form1::tsfun(QString &tst)
{
    bt::tsfun(*this, tst);
}
bool Form1::shangcb(const QString &shtest) const
{
    return bt::shangcb(*this, shtest);
}
void Form1::printboy(const QString &girl)
{
    bt::printboy(*this, girl);
}
void Form1::copyandsend(const QString &copycontent)
{
    bt::copyandsend(*this, copycontent);
}
double Form1::query1(const QString &qqrs)
{
    return bt::query1(*this, qqrs);
}
QString Form1::devision1()
{
    return bt::devision1(*this);
}
void Form1::AutoSwitchLine(TextView &richText, bool bSwitch)
{
    autoSwitchLine(richText, bSwitch);
}
void Form1::chunkDisplay(const QString &s)
{
    bt::chunkDisplay(*this, s);
}

Answer Form1::msgBox(const QString &text, Buttons buttons, const QString &title,
                     DefaultButton defaultButton)
{
    m_gate.beginModal();
    const Answer a = dialogs.messageBox(text, buttons, title, defaultButton);
    m_gate.endModal();
    return a;
}

QString Form1::showOpenDialog(const QString &filter)
{
    m_gate.beginModal();
    const QString file = dialogs.openFile(filter);
    m_gate.endModal();
    return file;
}

void Form1::doEvents()
{
    m_gate.beginYield();
    events.processPendingEvents();
    m_gate.endYield();
}

void Form1::output(const QString &text)
{
    if (MSComm1.isOpen())
        MSComm1.write(text);
}

void Form1::clearOutput()
{
    if (MSComm1.isOpen())
        MSComm1.clearOutput();
}

} // namespace bt
