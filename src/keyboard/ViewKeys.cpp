#include "keyboard/ViewKeys.h"

#include "keyboard/KeyLine.h"
#include "state/Session.h"
#include "textlog/CopyAndSend.h"

namespace bt
{

namespace
{

// Back to the picture screen with "/top.jpg" stretched over the window. A missing or
// unreadable picture leaves the window as it is. Key preview stays off: a click on the
// window gives the window-level handlers the keyboard again.
void backToPicture(Session &f)
{
    f.keyLine.keyoff = false;
    f.ui.surface.setAutoRedraw(true);
    const QString picture = f.files.path(file::viewPicture);
    // The window's own picture stays when the drawing over it is wiped later.
    f.ui.window.loadPicture(picture);
    f.ui.surface.drawPicture(picture, {0, 0, f.ui.window.width(), f.ui.window.height()});
    f.ui.RichTextBox1.setVisible(false);
    f.ui.surface.setAutoRedraw(false);
}

// Tab in the view: the completed command goes out only while the port is open, with the
// transmit buffer cleared after each character.
void tabInView(Session &f)
{
    if (!keyline::tabScan(f, f.ui.RichTextBox1.text()))
        return;
    const QString command = f.keyLine.sib;
    f.doEvents();
    if (f.ui.MSComm1.isOpen()) {
        for (const QChar c : command) {
            f.output(QString(c));
            f.clearOutput();
            f.delay(f.keyLine.hold);
        }
    }
    keyline::afterTabSend(f);
}

} // namespace

void viewKeyDown(Session &f, int &keyCode, int shift)
{
    if (keyline::sendControlKey(f, keyCode, shift))
        return;
    if (const int step = keyline::historyStep(keyCode, shift)) {
        keyCode = 0;
        if (const auto line = keyline::historyMove(f, step)) {
            f.ui.RichTextBox1.setSelStart(int(f.receive.rxpos));
            f.ui.RichTextBox1.setSelText(*line);
        }
    } else if (keyline::isCtrl(shift, keyCode, 'V')) {
        // Not consumed: the view's own paste that follows finds an empty clipboard.
        copyandsend(f, f.ui.clipboard.text());
        f.ui.clipboard.clear();
    } else if (keyline::isCtrl(shift, keyCode, 'F')) {
        backToPicture(f);
    } else if (keyCode == key::Tab) {
        keyCode = 0;
        f.keyLine.tabecho = true;
        tabInView(f);
    }
}

void viewKeyPress(Session &f, int &keyAscii)
{
    if (keyAscii == 'H') {
        f.ui.RichTextBox1.setSelStart(int(f.receive.goodgirl));
        f.receive.toggleTimeStamps();
    }
    keyline::pacingKey(f, keyAscii);
    if (keyAscii == key::Backspace)
        keyline::backspace(f);
    else
        f.keyLine.storeChar(QChar(char16_t(keyAscii)));
    if (keyAscii == key::Enter)
        keyline::enterAction(f);

    if (keyline::clsPending(f)) {
        f.ui.RichTextBox1.setText(QString());
        keyline::clsResetStages(f);
    }
}

} // namespace bt
