#include "session/Startup.h"

#include "automation/MacProgramming.h"
#include "modes/Layout.h"
#include "state/ControlMode.h"
#include "state/Session.h"
#include "textlog/PagePrinter.h"
#include "textlog/SwitchLog.h"

namespace bt
{

void formLoad(Session &f)
{
    f.receive.formLoad();
    f.keyLine.formLoad();
    autoSwitchLine(f.RichTextBox1, false);
    f.RichTextBox1.setBackgroundColor({168, 221, 155});
    f.RichTextBox3.setVisible(false);
    f.RichTextBox2.setVisible(false);
    loadMacCounter(f);
    f.page.formLoad();
    QString why;
    if (!f.files.rewrite(f.captureLogPath, QStringLiteral("\r\n"), &why))
        captureLogNotRestarted(f, why);
    f.Text1.setLocked(true);
    f.mode.keysToWindow();
    f.RichTextBox1.setVisible(false);
    f.upgrade.reset();
    setControlMode(f, ControlMode::Manual);
    placeStartupControls(f);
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
