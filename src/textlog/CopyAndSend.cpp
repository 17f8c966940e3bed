#include "textlog/CopyAndSend.h"

#include "session/Form1.h"
#include "session/KeyLine.h"
#include "textlog/LineSplitters.h"

#include <algorithm>

namespace bt
{

void copyandsend(Form1 &f, const QString &copycontent)
{
    const bool typed = !f.keybuf[0].isEmpty();
    const long long typedCount = f.ib;
    const QString text = typed ? keyline::joined(f, f.ib) + copycontent + QStringLiteral("\r\n")
                               : copycontent + QStringLiteral("\r\n");
    f.outs = true;
    const std::vector<QString> lines = bsfunLines(f, text);
    f.doEvents();
    for (const QString &line : lines) {
        f.output(line);
        f.delay(f.hold);
        f.clearOutput();
    }
    if (typed)
        keyline::emptySlots(f, std::max(typedCount, f.ib));
    else
        f.output(QStringLiteral("\r"));
}

void viewMouseUp(Form1 &f, int button, int shift)
{
    if (button != mouse::Left || shift != 0 || !f.clipboard.text().isEmpty())
        return;
    f.clip = true;
    f.clipboard.clear();
    f.clipboard.setText(f.RichTextBox1.selectedText());
}

void viewMouseDown(Form1 &f, int button, int)
{
    if (button != mouse::Right)
        return;
    if (f.clip) {
        const QString t = f.clipboard.text();
        f.RichTextBox1.setSelStart(int(f.goodgirl));
        f.RichTextBox1.setSelText(t);
        f.Label2.setCaption(t);
        f.printboy(t);
        for (const QChar c : t) {
            if (!keyline::storeChar(f, c))
                break;
        }
    }
    f.clipboard.clear();
}

} // namespace bt
