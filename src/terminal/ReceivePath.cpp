#include "terminal/ReceivePath.h"

#include "state/Session.h"
#include "textlog/PagePrinter.h"
#include "textlog/SwitchLog.h"

#include <algorithm>
#include <array>

namespace bt
{

namespace
{

// A chunk longer than this clears the view before it is shown.
constexpr qsizetype kClearChunk = 2000;
// A view position beyond this clears the view.
constexpr double kClearPosition = 120000;
// A chunk longer than this that contains "%" is a progress flood and is dropped.
constexpr qsizetype kFloodChunk = 600;

QString timeStamp(Session &f)
{
    return QStringLiteral(":        \r\n") + f.clock.generalDateTime() +
           QStringLiteral("\r\n@_@\r\n");
}

// A string of one character that refers to a table of every UTF-16 code unit instead of
// owning a copy: a received character stored in its rxchar slot costs no allocation, and
// the slots of a chunk lie side by side instead of each in a block of its own (which,
// after every page pause, would each have to be fetched from memory again).
QString single(QChar c)
{
    static const std::array<QChar, 65536> table = [] {
        std::array<QChar, 65536> t{};
        for (size_t u = 0; u < t.size(); ++u)
            t[u] = QChar(char16_t(u));
        return t;
    }();
    return QString::fromRawData(&table[c.unicode()], 1);
}

bool isHiddenControl(const QString &s)
{
    if (s.isEmpty())
        return false;
    const char16_t u = s.at(0).unicode();
    return u >= 1 && u <= 31 && u != u'\n' && u != u'\r';
}

} // namespace

void plainReceive(Session &f)
{
    f.delay(f.keyLine.hold * 2);
    if (f.ui.MSComm1.charsAvailable() == 0)
        return;
    const QString v = f.ui.MSComm1.read();
    const qsizetype n = v.size();
    if (n == 0)
        return;
    // The port reads at most InputLen characters; a larger read still finds room.
    if (size_t(n) >= f.receive.rxchar.size())
        f.receive.rxchar.resize(size_t(n) + 1);

    if (n > kClearChunk || f.receive.goodgirl > kClearPosition) {
        f.receive.goodgirl = 0;
        f.ui.RichTextBox1.setText(QString());
    } else {
        f.receive.goodgirl += 2;
    }
    f.receive.ggirl = n > kFloodChunk && v.contains(u'%');

    const bool stampsAllowed = !(f.script.bs && f.script.os && f.script.sd);
    for (qsizetype i = 1; i <= n; ++i) {
        const QChar c = v.at(i - 1);
        QString &rx = f.receive.rxchar[size_t(i)];
        rx = single(c);
        if (f.receive.ggirl)
            return;
        f.receive.goodgirl += 2;

        if (stampsAllowed && f.receive.tnt && c == u':') {
            ++f.receive.ddm;
            f.ui.window.setCaption(f.ui.window.caption() + QStringLiteral("         ") +
                                   QString::number(f.receive.ddm));
            rx = timeStamp(f);
        }

        if (f.receive.bub && (f.script.bs || f.script.os) && c == u'3') {
            f.output(QStringLiteral("\x02"));
            f.output(QStringLiteral("T\r\n"));
            f.output(QStringLiteral("T\r\n"));
            f.clearOutput();
            f.receive.bub = false;
            return;
        }

        // The view shows nothing for the NUL that stands in for a control character.
        if (isHiddenControl(rx))
            rx = single(QChar(0));

        if (f.receive.outs) {
            f.ui.Label2.appendCaption(rx);
            f.receive.rxpos = f.receive.goodgirl;
            f.ui.RichTextBox1.setSelStart(int(f.receive.rxpos));
            if (f.keyLine.takeTabEcho()) {
                f.ui.RichTextBox1.setSelText(QStringLiteral("\r") + rx);
                f.receive.goodgirl += 1;
            } else {
                f.ui.RichTextBox1.setSelText(rx);
            }
            printboy(f, rx);
            f.keyLine.restartLine();
        } else {
            // Skip the echo of the Tab completion: the echoed text and the one character
            // after it (normally the CR of its line end).
            const qsizetype found = v.indexOf(f.keyLine.ntf);
            const qsizetype p = found < 0 ? 0 : found + 1;
            const qsizetype skipTo = p + f.keyLine.ntf.size();
            if (skipTo > i)
                i = skipTo;
            f.receive.outs = true;
            f.keyLine.restartLine();
            f.ui.surface.cls();
            toPageStart(f);
            f.ui.Label2.setCaption(QString());
        }
    }
}

void chunkDisplay(Session &f, const QString &s)
{
    // Each chunk goes after the ones before it. goodgirl stays where it is (0 once machine
    // control is on); inserting there would stack the chunks in reverse order, and a device
    // prompt that arrives split over two reads would then never be found by the jobs.
    f.ui.RichTextBox1.setSelStart(std::max(int(f.receive.goodgirl), f.ui.RichTextBox1.length()));
    f.ui.RichTextBox1.setSelText(s);
    printboy(f, s);
    f.ui.Label2.appendCaption(s);
    switchLogWrite(f, s);
}

} // namespace bt
