#include "modes/ModeButtons.h"

#include "state/Session.h"
#include "textlog/ScriptFile.h"
#include "textlog/SwitchLog.h"

namespace bt
{

namespace
{

const QString kScriptFilter = QStringLiteral("文本文件*.txt|*.txt");
const QString kManual = QStringLiteral("人");
const QString kMachine = QStringLiteral("机");

// Every message about a script file starts so, which lets a good load wipe a stale one.
const QString kScriptMessage = QStringLiteral("脚本文件 ");

} // namespace

bool loadScript(Session &f, const QString &path)
{
    const ReadResult r = f.files.readText(path);
    const QString problem = scriptProblem(r, path);
    f.script.bstring = problem.isEmpty() ? r.text : QString();
    if (!problem.isEmpty()) {
        f.Label1.setCaption(problem + QStringLiteral("，没有载入脚本，不会发送。"));
        return false;
    }
    const QString unended = r.text.mid(r.text.lastIndexOf(u'\r') + 1).trimmed();
    if (!unended.isEmpty())
        f.Label1.setCaption(kScriptMessage +
                            QStringLiteral("%1 的最后一行“%2”没有以回车结尾，不会发送。")
                                .arg(path, unended.left(40)));
    else if (f.Label1.caption().startsWith(kScriptMessage))
        f.Label1.setCaption(QString());
    return true;
}

void option1Click(Session &f, int index)
{
    if (index == 3) {
        f.mode.KeyPreview = false;
        f.RichTextBox1.setVisible(true);
        f.RichTextBox1.setFocus();
        f.window.setBackgroundPicture(false);
        f.Option1(3).setVisible(false);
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
    if (f.Option2.caption() == kManual) {
        f.clearOutput();
        f.surface.cls();
        f.receive.goodgirl = 0;
        f.Label2.setCaption(QString());
        f.RichTextBox1.setText(QString());
        f.mode.ctrlb = true;
        f.Option2.setCaption(kMachine);
        QString why;
        const bool logRewritten = f.files.rewrite(f.captureLogPath, QStringLiteral("\r\n"), &why);
        f.Timer2.setEnabled(false);
        f.Timer3.setEnabled(false);
        f.upgrade.alo = 0;
        f.Label1.setCaption(QString());
        // The label is wiped as part of the reset, so a failed rewrite is told after it
        // (once per run, like every other capture log failure).
        if (!logRewritten && !f.page.captureLogWarned) {
            f.page.captureLogWarned = true;
            f.Label1.setCaption(QStringLiteral("无法写入记录文件 %1：%2。本次运行的记录不会保存。")
                                    .arg(f.captureLogPath, why));
        }
        f.Option2.setValue(false);
        f.Option2.setFocus();
        f.upgrade.reset();
        f.releaseAllButtons();
        f.mac.macbios = false;
    } else {
        f.mode.ctrlb = false;
        f.Option2.setCaption(kManual);
        f.Option2.setValue(false);
        f.Label2.setCaption(QString());
        f.RichTextBox1.setText(QString());
    }
    f.delay(f.keyLine.hold / 10);
}

} // namespace bt
