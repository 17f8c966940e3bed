#include "modes/ModeButtons.h"

#include "state/ControlMode.h"
#include "state/Session.h"
#include "textlog/PagePrinter.h"
#include "textlog/ScriptFile.h"
#include "textlog/SwitchLog.h"

namespace bt
{

namespace
{

const QString kScriptFilter = QStringLiteral("文本文件*.txt|*.txt");

// Every message about a script file starts so, which lets a good load wipe a stale one.
const QString kScriptMessage = QStringLiteral("脚本文件 ");

} // namespace

bool loadScript(Session &f, const QString &path)
{
    const ReadResult r = f.files.readText(path);
    const QString problem = scriptProblem(r, path);
    f.script.bstring = problem.isEmpty() ? r.text : QString();
    if (!problem.isEmpty()) {
        f.ui.Label1.setCaption(problem + QStringLiteral("，没有载入脚本，不会发送。"));
        return false;
    }
    const QString unended = r.text.mid(r.text.lastIndexOf(u'\r') + 1).trimmed();
    if (!unended.isEmpty())
        f.ui.Label1.setCaption(kScriptMessage +
                               QStringLiteral("%1 的最后一行“%2”没有以回车结尾，不会发送。")
                                   .arg(path, unended.left(40)));
    else if (f.ui.Label1.caption().startsWith(kScriptMessage))
        f.ui.Label1.setCaption(QString());
    return true;
}

void option1Click(Session &f, int index)
{
    if (index == 3) {
        f.mode.keysToView();
        f.ui.RichTextBox1.setVisible(true);
        f.ui.RichTextBox1.setFocus();
        f.ui.window.setBackgroundPicture(false);
        f.ui.Option1(3).setVisible(false);
    }
    if (!f.mode.ctrlb) {
        if (index == 0) {
            f.script.bs = true;
            loadScript(f, f.files.path(file::biosScript));
        }
        if (index == 1) {
            f.script.os = true;
            loadScript(f, f.files.path(file::osScript));
        }
    }
    if (index == 2) {
        // sd stands whatever the dialog's outcome.
        f.script.sd = true;
        const QString chosen = f.showOpenDialog(kScriptFilter);
        if (!chosen.isEmpty())
            loadScript(f, chosen);
    }
}

void option2MouseUp(Session &f)
{
    f.delay(f.keyLine.hold / 10);
    // Either way the job on the line is over: its log is closed.
    closeSwitchLog(f);
    if (f.ui.Option2.caption() == controlModeCaption(ControlMode::Manual)) {
        f.clearOutput();
        f.ui.surface.cls();
        f.receive.viewCleared();
        f.ui.Label2.setCaption(QString());
        f.ui.RichTextBox1.setText(QString());
        setControlMode(f, ControlMode::Machine);
        QString why;
        const bool logRewritten = f.files.rewrite(f.captureLogPath, QStringLiteral("\r\n"), &why);
        f.ui.Timer2.setEnabled(false);
        f.ui.Timer3.setEnabled(false);
        f.ui.Label1.setCaption(QString());
        // The label is wiped as part of the reset, so a failed rewrite is told after it
        // (once per run, like every other capture log failure).
        if (!logRewritten)
            captureLogNotRestarted(f, why);
        f.ui.Option2.setValue(false);
        f.ui.Option2.setFocus();
        // The whole course, its watchdog count with it.
        f.upgrade.reset();
        f.ui.releaseAllButtons();
        f.mac.stopWaitingForConfirmation();
    } else {
        handBackToManual(f);
        f.ui.Label2.setCaption(QString());
        f.ui.RichTextBox1.setText(QString());
    }
    f.delay(f.keyLine.hold / 10);
}

} // namespace bt
