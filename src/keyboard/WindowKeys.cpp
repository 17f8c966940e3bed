/*
 * Handles keys on the picture screen while keyoff is false. Control bytes go straight to the port.
 * Printable keys are stored in the line and echoed to Label2 and the page. Enter hands the line to
 * the shared Enter action, and Tab completes a command from the page text.
 */
#include "keyboard/WindowKeys.h"

#include "keyboard/KeyLine.h"
#include "state/Session.h"
#include "textlog/CopyAndSend.h"
#include "textlog/PagePrinter.h"

namespace bt
{

namespace
{

const QString kEuroMarks = QStringLiteral("€€€");

// Hiding the view also sets keyoff, after which both handlers here ignore every key; showing the
// view moves the focus to it.
void switchScreens(Session &f)
{
    if (f.ui.RichTextBox1.isVisible()) {
        f.ui.RichTextBox1.setVisible(false);
        f.mode.keysToWindow();
        f.keyLine.keyoff = true;
        return;
    }
    f.mode.keysToView();
    f.ui.RichTextBox1.setVisible(true);
    f.ui.window.setBackgroundPicture(false);
    // The view's own handlers take the keys from now on.
    f.ui.RichTextBox1.setFocus();
}

// Backspace on the picture screen: the line loses its last slot and, when the page text
// has more than one character, the page is redrawn without its last character.
void backspaceOnPage(Session &f)
{
    keyline::backspace(f);
    QString page = f.ui.Label2.caption();
    // A page of zero or one character is left as drawn, though the line has already lost its slot.
    if (page.size() <= 1)
        return;
    f.ui.surface.cls();
    toPageStart(f);
    page.chop(1);
    f.ui.Label2.setCaption(page);
    printboy(f, page);
}

} // namespace

void formKeyDown(Session &f, int &keyCode, int shift)
{
    if (f.keyLine.keyoff)
        return;
    if (keyline::sendControlKey(f, keyCode, shift))
        return;
    if (const int step = keyline::historyStep(keyCode, shift)) {
        keyCode = 0;
        if (const auto line = keyline::historyMove(f, step))
            printboy(f, *line);
    } else if (keyline::isCtrl(shift, keyCode, 'V')) {
        // keyCode 0 marks the key as handled, so it is not processed any further.
        keyCode = 0;
        copyandsend(f, f.ui.clipboard.text());
        f.ui.clipboard.clear();
    } else if (keyline::isCtrl(shift, keyCode, 'O')) {
        toggleLineBreak(f);
    } else if (keyline::isCtrl(shift, keyCode, 'F')) {
        switchScreens(f);
    } else if (keyCode == key::Tab) {
        keyCode = 0;
        f.keyLine.tabecho = true;
        if (keyline::tabScan(f, f.ui.Label2.caption())) {
            keyline::sendPaced(f, f.keyLine.sib);
            keyline::afterTabSend(f);
        }
    }
}

void formKeyPress(Session &f, int &keyAscii, const MacSwitch &macSwitch)
{
    if (f.keyLine.keyoff)
        return;
    f.page.captureOn();
    if (keyAscii == 'H') {
        f.ui.Label2.appendCaption(kEuroMarks);
        f.ui.RichTextBox1.setSelStart(int(f.receive.goodgirl));
        f.ui.RichTextBox1.setSelText(kEuroMarks);
        f.receive.toggleTimeStamps();
    }
    keyline::pacingKey(f, keyAscii);
    // keyAscii is passed by reference, so the switch may change the key before the checks below
    // see it.
    if (keyAscii == key::Escape && f.mode.ctrlb)
        macSwitch(keyAscii);

    if (keyAscii == key::Backspace) {
        backspaceOnPage(f);
    } else {
        const QChar typed{char16_t(keyAscii)};
        const QString c(typed);
        // Only a character that storeChar accepted is echoed to the label and the page.
        if (f.keyLine.storeChar(typed)) {
            f.ui.Label2.appendCaption(c);
            printboy(f, c);
        }
    }
    if (keyAscii == key::Enter)
        keyline::enterAction(f);

    // Runs after the Enter action, so a typed "cls" line also wipes the page, its caption and the
    // view.
    if (keyline::clsPending(f)) {
        f.ui.surface.cls();
        f.ui.Label2.setCaption(QString());
        f.ui.RichTextBox1.setText(QString());
        keyline::clsResetStages(f);
    }
}

} // namespace bt
