#include "modes/ScriptSender.h"

#include "modes/ModeButtons.h"
#include "state/Session.h"
#include "textlog/LineSplitters.h"

namespace bt
{

namespace
{

const QString kResetQuestion = QStringLiteral("是否要清空配置，如果选择“是”，则恢复默认出厂设置。");
const QString kResetTitle = QStringLiteral("Orvella@串口通信");

// Line k of the last split; a line the table does not hold is empty.
QString splitLine(const Session &f, long long k)
{
    return k >= 0 && size_t(k) < f.script.bsline.size() ? f.script.bsline[size_t(k)] : QString();
}

// Splits bstring and writes its lines with the pace factor; the BIOS and the OS script
// differ only in whether the transmit count is cleared before or after the pause.
void sendDirect(Session &f, ClearAt clearAt)
{
    f.receive.showEcho();
    const std::vector<QString> lines = bsfunLines(f, f.script.bstring);
    f.doEvents();
    sendLines(f, lines, clearAt);
}

} // namespace

void formClick(Session &f)
{
    if (!f.ui.RichTextBox1.isVisible())
        f.mode.keysToWindow();
    f.ui.Option2.setFocus();
    f.ui.releaseAllButtons();
    f.receive.armBootMenuCatch();

    if (!f.script.bs && !f.script.os && !f.script.sd) {
        f.receive.showEcho();
        // Enter answers Cancel: the click that asks is also how the keyboard comes back
        // after the view's Ctrl+F, and a reflexive Enter must not wipe the switch.
        if (f.msgBox(kResetQuestion, Buttons::OkCancel, kResetTitle, DefaultButton::Second) ==
            Answer::Ok) {
            const bool haveScript = loadScript(f, f.files.path(file::eraseScript));
            f.script.sd = true;
            f.script.sdline = 1;
            f.ui.Timer1.setEnabled(true);
            // Without a reset script the final line end is not sent either.
            if (haveScript)
                f.ui.Timer5.setEnabled(true);
        }
    }

    if (!f.mode.ctrlb) {
        if (f.script.bs) {
            sendDirect(f, ClearAt::AfterWrite);
            f.script.bs = false;
        }
        if (f.script.os) {
            sendDirect(f, ClearAt::AfterPause);
            f.script.os = false;
        }
    }

    if (!f.ui.Timer1.isEnabled() && f.script.sd) {
        f.script.sdline = 1;
        f.ui.Timer1.setEnabled(true);
    }
}

void timer1Tick(Session &f)
{
    if (!f.script.sd)
        return;
    // Split again at every tick, so a script replaced while sending goes on from line
    // sdline of the new text.
    bsfun(f, f.script.bstring);
    if (f.script.sdline <= double(f.script.scn - 1)) {
        const QString line = splitLine(f, static_cast<long long>(f.script.sdline));
        // One write per character; a surrogate pair is one character and goes out whole.
        for (qsizetype i = 0; i < line.size(); ++i) {
            const qsizetype n = line.at(i).isHighSurrogate() && i + 1 < line.size() &&
                                        line.at(i + 1).isLowSurrogate()
                                    ? 2
                                    : 1;
            f.output(line.mid(i, n));
            i += n - 1;
        }
        f.script.sdline = f.script.sdline + 1;
    } else {
        f.script.sd = false;
        f.ui.Timer1.setEnabled(false);
    }
}

void timer5Tick(Session &f)
{
    f.output(QStringLiteral("\r\n"));
    f.ui.Timer5.setEnabled(false);
}

} // namespace bt
