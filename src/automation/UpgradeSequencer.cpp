#include "automation/UpgradeSequencer.h"

#include "automation/DeviceTexts.h"

#include "automation/BreakIn.h"
#include "state/ControlMode.h"
#include "state/Session.h"
#include "terminal/ReceivePath.h"
#include "textlog/LineSplitters.h"
#include "textlog/ScriptFile.h"
#include "textlog/SwitchLog.h"

#include <vector>

namespace bt
{

namespace
{

using namespace device;

const QString kReportTail = QStringLiteral("，未发送。请放好该文件后在终端按回车，"
                                           "交换机再次提示时自动继续。");

constexpr double kBusyFontSize = 20;
constexpr double kWatchdogSeconds = 120;

// The three scripts as read at the start of the event. A rule that needs one checks it
// then; a file no rule needs in this event is never complained about.
struct Script {
    QString name; // as the operator knows it, e.g. "BIOS.txt"
    ReadResult read;

    bool usable() const { return scriptProblem(read, name).isEmpty(); }
};

Script readScript(Session &f, const QString &name)
{
    return Script{name, f.files.readText(f.files.path(QStringLiteral("/") + name))};
}

// Why a rule sent nothing, for Label1. The job keeps its stage and the prompt stays in the
// view, so the rule runs again with the next text from the switch once the file is there.
QString unusableReport(const Script &s)
{
    return scriptProblem(s.read, s.name) + kReportTail;
}

bool showsReportAbout(const Session &f, const Script &s)
{
    const QString caption = f.ui.Label1.caption();
    return caption.endsWith(kReportTail) && caption.contains(s.name);
}

void clearView(Session &f)
{
    f.ui.RichTextBox1.setText(QString());
}

void handBack(Session &f)
{
    closeSwitchLog(f);
    handBackToManual(f);
}

bool viewHas(const Session &f, const QString &text)
{
    return f.ui.RichTextBox1.contains(text);
}

// "[OK]": the switch accepted the test configuration.
void configurationAccepted(Session &f)
{
    f.ui.surface.cls();
    clearView(f);
    f.upgrade.configbo = false;
    f.upgrade.configrestart = false;
    f.msgBox(QStringLiteral("os升级完毕并且已经导入测试配置文件！\r\n同时转换为人工控制。"),
             Buttons::Ok);
    f.output(QStringLiteral("\r\n"));
    handBack(f);
}

// "Username: ", the login prompt after the restart: the test configuration goes out.
void loginPrompt(Session &f, const Script &test)
{
    if (!test.usable()) {
        f.ui.Label1.setCaption(unusableReport(test));
        return;
    }
    // A file put in place after a complaint: the complaint goes.
    if (showsReportAbout(f, test))
        f.ui.Label1.setCaption(QString());
    f.receive.showEcho();
    sendLines(f, bsfunLines(f, test.read.text), ClearAt::AfterWrite);
    f.upgrade.configrestart = true;
}

// "System upgrade OK,Please reboot device now": the OS stage is over; the switch restarts
// with Ctrl+E.
void osFinished(Session &f)
{
    f.upgrade.resetStages();
    f.ui.surface.cls();
    clearView(f);
    f.ui.Timer3.setEnabled(false);
    f.upgrade.alo = 0;
    f.ui.Label1.setCaption(QStringLiteral("BIOS and OS 升级完毕！"));
    const Answer a =
        f.msgBox(QStringLiteral("\r\n重启交换机后，在恢复人工控制之前，是否导入配置文件？"),
                 Buttons::YesNo, QStringLiteral("Orvella串口通信2012"));
    f.output(kCtrlE);
    f.clearOutput();
    f.ui.Label1.setCaption(QString());
    if (a == Answer::Yes)
        f.upgrade.configbo = true;
    else
        handBack(f);
}

// "Boot]: ", the boot loader prompt: the BIOS or the OS script goes out. Returns false when the
// script cannot be used: nothing is sent and the stage stays.
bool scriptAtBootPrompt(Session &f, const Script &script, const QString &busyCaption,
                        Timer *watchdog)
{
    if (!script.usable()) {
        f.ui.Label1.setCaption(unusableReport(script));
        return false;
    }
    f.receive.showEcho();
    const std::vector<QString> lines = bsfunLines(f, script.read.text);
    // Receive events that arrive now are held and run after this step.
    f.doEvents();
    f.ui.Label1.setFontSize(kBusyFontSize);
    f.ui.Label1.setCaption(busyCaption);
    if (watchdog)
        watchdog->setEnabled(true);
    sendLines(f, lines, ClearAt::AfterWrite);
    return true;
}

// "Please TURN OFF the power and RESTART again.": the BIOS stage is over.
void biosFinished(Session &f)
{
    const bool powerCycle = viewHas(f, kPowerCycle);
    clearView(f);
    f.ui.surface.cls();
    f.upgrade.biosos = true;
    if (powerCycle) {
        f.msgBox(QStringLiteral("bios升级完毕！\r\n"
                                "下一步，准备升级os文件，请打开wftp32设置OS文件的ftp下载地址；\r\n"
                                "并将与电脑链接的网线与交换机的网管端口相连！\r\n"
                                "请人工重启交换机!"),
                 Buttons::Ok);
    }
}

} // namespace

void upgradeStep(Session &f)
{
    // An edited script takes effect with the next event. bstring mirrors BIOS.txt: empty
    // while the file is missing, so nothing stale is ever taken for the BIOS script.
    const Script test = readScript(f, QStringLiteral("test.txt"));
    const Script bios = readScript(f, QStringLiteral("BIOS.txt"));
    const Script os = readScript(f, QStringLiteral("OS.txt"));
    f.script.choose(bios.read.ok ? bios.read.text : QString());

    f.delay(f.keyLine.hold * 2);
    const QString s = f.ui.MSComm1.isOpen() ? f.ui.MSComm1.read() : QString();
    chunkDisplay(f, s);
    // The switch's log starts with the first break-in or boot-prompt script of the course
    // and goes on through its restarts until the hand-back.
    auto startLog = [&] {
        if (!switchLogOpen(f))
            openSwitchLog(f, QStringLiteral("upgrade"), s);
    };

    // Every rule reads the view afresh: a rule that cleared it hides the text from the
    // rules after it.
    if (f.upgrade.configrestart && viewHas(f, kConfigOk))
        configurationAccepted(f);

    if (f.upgrade.configbo && viewHas(f, kLogin) && !f.upgrade.holdos && !f.upgrade.holdbios &&
        !f.upgrade.configrestart)
        loginPrompt(f, test);

    if ((f.upgrade.biosos && f.upgrade.holdbios && f.upgrade.holdos && viewHas(f, kSystemOk)) ||
        viewHas(f, kCtrlERestart)) {
        osFinished(f);
    } else if (viewHas(f, kBootPrompt) && !f.upgrade.holdos && f.upgrade.holdbios &&
               f.upgrade.biosos) {
        startLog();
        if (scriptAtBootPrompt(f, os, QStringLiteral("正在升级OS 文件------"), nullptr)) {
            clearView(f);
            f.upgrade.holdos = true;
        }
    } else if (!f.upgrade.rongchuoos && viewHas(f, kBiosBooting) && !f.upgrade.holdos &&
               f.upgrade.holdbios && f.upgrade.biosos) {
        startLog();
        breakIn(f);
        f.upgrade.rongchuoos = true;
    }

    if ((f.upgrade.holdbios && viewHas(f, kBiosDone)) || viewHas(f, kPowerCycle)) {
        biosFinished(f);
    } else if (viewHas(f, kBootPrompt) && !f.upgrade.holdbios) {
        startLog();
        if (scriptAtBootPrompt(f, bios, QStringLiteral("正在升级BIOS 文件------"), &f.ui.Timer3)) {
            f.upgrade.holdbios = true;
            clearView(f);
        }
    } else if (viewHas(f, kBiosBooting) && !f.upgrade.holdbios && !f.upgrade.rongchuobs) {
        startLog();
        breakIn(f);
        f.upgrade.rongchuobs = true;
    }
}

void timer3Tick(Session &f)
{
    f.upgrade.alo += 1;
    if (f.upgrade.alo > kWatchdogSeconds) {
        f.ui.Label1.setCaption(QStringLiteral("自动升级失败，请重新设置，然后再试！"));
        f.ui.Timer3.setEnabled(false);
        f.upgrade.alo = 0;
    }
}

} // namespace bt
