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
    autoSwitchLine(f.ui.RichTextBox1, false);
    f.ui.RichTextBox1.setBackgroundColor({168, 221, 155});
    f.ui.RichTextBox3.setVisible(false);
    f.ui.RichTextBox2.setVisible(false);
    loadMacCounter(f);
    f.page.formLoad();
    QString why;
    if (!f.files.rewrite(f.captureLogPath, QStringLiteral("\r\n"), &why))
        captureLogNotRestarted(f, why);
    f.ui.Text1.setLocked(true);
    f.mode.keysToWindow();
    f.ui.RichTextBox1.setVisible(false);
    f.upgrade.reset();
    setControlMode(f, ControlMode::Manual);
    placeStartupControls(f);
    f.ui.surface.cls();
    f.ui.Label2.setCaption(QString());
    f.ui.RichTextBox1.setSelStart(int(f.receive.goodgirl));
    f.ui.window.setBackgroundColor({192, 208, 192});
    f.ui.Text1.setBackgroundColor({192, 208, 192});
    f.ui.window.setCaption(QStringLiteral("Orvella  @ 串口通信  "));
    f.ui.releaseAllButtons();
    f.ui.window.show();
}

void formUnload(Session &f)
{
    // Nothing is saved but the switch's log; the port is released.
    closeSwitchLog(f);
    if (f.ui.MSComm1.isOpen())
        f.ui.MSComm1.close();
}

void autoSwitchLine(TextView &richText, bool bSwitch)
{
    // Only the False case is used: long lines run on to the right and the view scrolls
    // sideways. True restores wrapping at the view's width.
    richText.setWordWrap(bSwitch);
}

} // namespace bt
