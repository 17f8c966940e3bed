#include "session/Startup.h"

#include "state/MacTable.h"

#include "modes/Layout.h"
#include "state/Session.h"
#include "textlog/SwitchLog.h"

#include <cmath>

namespace bt
{

namespace
{

// The first value of "/macna.txt" as a number; 0 when the file is missing, unreadable,
// empty or does not start with a number. A file that exists but cannot be used is noted in
// macnaProblem, so that MAC programming is not started from row 0 by mistake.
double readMacna(Session &f)
{
    const QString path = f.files.path(file::macRow);
    f.mac.macnaProblem.clear();
    if (!f.files.exists(path))
        return 0;
    const ReadResult r = f.files.readText(path);
    if (!r.ok) {
        f.mac.macnaProblem = QStringLiteral("无法读取（%1）").arg(r.error);
        return 0;
    }
    const std::optional<double> v = parseMacRow(r.text);
    if (!v) {
        f.mac.macnaProblem =
            r.text.trimmed().isEmpty()
                ? QStringLiteral("文件是空的")
                : QStringLiteral("内容“%1”不是一个数").arg(r.text.trimmed().left(40));
        return 0;
    }
    return *v;
}

} // namespace

void formLoad(Session &f)
{
    f.receive.goodgirl = 0;
    f.receive.outs = true;
    f.keyLine.histcount = 0;
    f.keyLine.keyoff = false;
    f.keyLine.tabecho = false;
    autoSwitchLine(f.RichTextBox1, false);
    f.RichTextBox1.setBackgroundColor({168, 221, 155});
    f.upgrade.alo = 0;
    f.RichTextBox3.setVisible(false);
    f.RichTextBox2.setVisible(false);
    f.mac.macna = readMacna(f);
    f.page.dochang = true;
    f.page.ufo = QStringLiteral("\r");
    f.page.yien = 350;
    QString why;
    if (!f.files.rewrite(f.captureLogPath, QStringLiteral("\r\n"), &why)) {
        f.page.captureLogWarned = true;
        f.Label1.setCaption(QStringLiteral("无法写入记录文件 %1：%2。本次运行的记录不会保存。")
                                .arg(f.captureLogPath, why));
    }
    f.receive.tnt = false;
    f.page.tn = 1;
    f.Text1.setLocked(true);
    f.mode.KeyPreview = true;
    f.RichTextBox1.setVisible(false);
    f.keyLine.hold = 1;
    f.upgrade.reset();
    f.mode.ctrlb = false;
    f.receive.bub = true;
    placeStartupControls(f);
    f.receive.ddm = 0;
    f.keyLine.ib = 0;
    f.surface.cls();
    f.Label2.setCaption(QString());
    f.RichTextBox1.setSelStart(int(f.receive.goodgirl));
    f.window.setBackgroundColor({192, 208, 192});
    f.Text1.setBackgroundColor({192, 208, 192});
    f.window.setCaption(QStringLiteral("Orvella  @ 串口通信  "));
    f.releaseAllButtons();
    f.window.show();
}

void formUnload(Session &f)
{
    // Nothing is saved but the switch's log; the port is released.
    closeSwitchLog(f);
    if (f.MSComm1.isOpen())
        f.MSComm1.close();
}

void autoSwitchLine(TextView &richText, bool bSwitch)
{
    // Only the False case is used: long lines run on to the right and the view scrolls
    // sideways. True restores wrapping at the view's width.
    richText.setWordWrap(bSwitch);
}

} // namespace bt
