#include "textlog/CopyAndSend.h"

#include "state/Session.h"
#include "textlog/LineSplitters.h"
#include "textlog/PagePrinter.h"

#include <algorithm>

namespace bt
{

void copyandsend(Session &f, const QString &copycontent)
{
    const bool typed = !f.keybuf[0].isEmpty();
    const long long typedCount = f.ib;
    const QString text = typed ? f.joined(f.ib) + copycontent + QStringLiteral("\r\n")
                               : copycontent + QStringLiteral("\r\n");
    f.outs = true;
    const std::vector<QString> lines = bsfunLines(f, text);
    f.doEvents();
    sendLines(f, lines, ClearAt::AfterPause);
    if (typed)
        f.emptySlots(std::max(typedCount, f.ib));
    else
        f.output(QStringLiteral("\r"));
}

void viewMouseUp(Session &f, int button, int shift)
{
    if (button != mouse::Left || shift != 0 || !f.clipboard.text().isEmpty())
        return;
    f.clip = true;
    f.clipboard.clear();
    f.clipboard.setText(f.RichTextBox1.selectedText());
}

void viewMouseDown(Session &f, int button, int)
{
    if (button != mouse::Right)
        return;
    if (f.clip) {
        const QString t = f.clipboard.text();
        f.RichTextBox1.setSelStart(int(f.goodgirl));
        f.RichTextBox1.setSelText(t);
        f.Label2.setCaption(t);
        printboy(f, t);
        for (const QChar c : t) {
            if (!f.storeChar(c))
                break;
        }
    }
    f.clipboard.clear();
}

} // namespace bt
