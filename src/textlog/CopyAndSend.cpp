/*
 * Sends a paste line by line after what has been typed, copies a view selection to an empty
 * clipboard on a plain left release, and on a right press pastes the clipboard into the view, the
 * page and the key line.
 */
#include "textlog/CopyAndSend.h"

#include "state/Session.h"
#include "textlog/LineSplitters.h"
#include "textlog/PagePrinter.h"

#include <algorithm>

namespace bt
{

void copyandsend(Session &f, const QString &copycontent)
{
    const bool typed = !f.keyLine.keybuf[0].isEmpty();
    const long long typedCount = f.keyLine.ib;
    const QString text = typed
                             ? f.keyLine.joined(f.keyLine.ib) + copycontent + QStringLiteral("\r\n")
                             : copycontent + QStringLiteral("\r\n");
    f.receive.showEcho();
    // The lines are cut into a copy of their own before doEvents, because events run there may cut
    // other text into the shared bsline.
    const std::vector<QString> lines = bsfunLines(f, text);
    f.doEvents();
    sendLines(f, lines, ClearAt::AfterPause);
    if (typed)
        f.keyLine.emptySlots(std::max(typedCount, f.keyLine.ib));
    else
        f.output(QStringLiteral("\r"));
}

void viewMouseUp(Session &f, int button, int shift)
{
    if (button != mouse::Left || shift != 0 || !f.ui.clipboard.text().isEmpty())
        return;
    f.keyLine.selectionCopied();
    f.ui.clipboard.clear();
    f.ui.clipboard.setText(f.ui.RichTextBox1.selectedText());
}

void viewMouseDown(Session &f, int button, int)
{
    if (button != mouse::Right)
        return;
    if (f.keyLine.clip) {
        const QString t = f.ui.clipboard.text();
        f.ui.RichTextBox1.setSelStart(int(f.receive.goodgirl));
        f.ui.RichTextBox1.setSelText(t);
        f.ui.Label2.setCaption(t);
        printboy(f, t);
        for (const QChar c : t) {
            if (!f.keyLine.storeChar(c))
                break;
        }
    }
    f.ui.clipboard.clear();
}

} // namespace bt
