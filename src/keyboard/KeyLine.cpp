/*
 * Holds the line-editing steps both key handler sets call. Typed characters sit in keybuf slots up
 * to the cursor ib. Enter joins them into sib, stores long lines in the history and writes the
 * line to the port with a hold pause after each character. Up and Down set histrecall, so the next
 * Enter sends the recalled history line instead of keybuf.
 */
#include "keyboard/KeyLine.h"

#include "state/Session.h"
#include "textlog/LineSplitters.h"

#include <algorithm>

namespace bt::keyline
{

namespace
{

constexpr int kHistLast = kHistSize - 1;      // 1000
constexpr int kHistCursorMax = kHistLast + 1; // one past the table: an empty line

QString histAt(const Session &f, int pos)
{
    if (pos < 1 || pos > kHistLast)
        return QString();
    return f.keyLine.histline[size_t(pos)];
}

// Appends at histcount, shifting slots 2..1000 down one when full, and puts histpos one past the
// newest so the first Up shows the newest. Example: histcount 3 stores into slot 4, histpos 5.
void storeHistory(Session &f, const QString &line)
{
    if (f.keyLine.histcount >= kHistLast) {
        // Full: the oldest line makes room for the newest.
        std::move(f.keyLine.histline.begin() + 2, f.keyLine.histline.begin() + kHistLast + 1,
                  f.keyLine.histline.begin() + 1);
        f.keyLine.histcount = kHistLast;
    } else {
        ++f.keyLine.histcount;
    }
    f.keyLine.histline[size_t(f.keyLine.histcount)] = line;
    f.keyLine.histpos = f.keyLine.histcount + 1;
}

} // namespace

void sendPaced(Session &f, const QString &text)
{
    for (const QChar c : text) {
        f.output(QString(c));
        f.delay(f.keyLine.hold);
    }
}

bool isCtrl(int shift, int keyCode, char letter)
{
    return shift == key::CtrlMask && keyCode == letter;
}

// Ctrl+letter bytes follow ASCII, letter minus 0x40, so 'B' (0x42) gives 0x02. Shift must equal
// CtrlMask exactly, so Ctrl+Shift+B gives 0.
int controlByte(int keyCode, int shift)
{
    if (keyCode == key::Escape)
        return 0x1B;
    if (shift != key::CtrlMask)
        return 0;
    switch (keyCode) {
    case 'B':
        return 0x02;
    case 'X':
        return 0x18;
    case 'D':
        return 0x04;
    case 'E':
        return 0x05;
    default:
        return 0;
    }
}

bool sendControlKey(Session &f, int keyCode, int shift)
{
    const int byte = controlByte(keyCode, shift);
    if (byte == 0)
        return false;
    f.output(QString(QChar(char16_t(byte))));
    return true;
}

int historyStep(int keyCode, int shift)
{
    if (shift != 0)
        return 0;
    return keyCode == key::Down ? 1 : keyCode == key::Up ? -1 : 0;
}

void backspace(Session &f)
{
    if (f.keyLine.ib >= 0 && f.keyLine.ib <= KeyLineState::kLastSlot)
        f.keyLine.keybuf[size_t(f.keyLine.ib)].clear();
    f.keyLine.ib = std::max<long long>(f.keyLine.ib - 1, 0);
}

// Only uppercase S and K change the pace; the key is not consumed, and both callers still store it
// in the line.
void pacingKey(Session &f, int keyAscii)
{
    if (keyAscii == 'S')
        f.keyLine.hold *= 2;
    if (keyAscii == 'K')
        f.keyLine.hold /= 2;
}

// Down past the newest line reaches 1001, which reads as empty. Up from histpos 1 gives 0, so the
// cursor returns to 1 and nothing is shown.
std::optional<QString> historyMove(Session &f, int step)
{
    f.keyLine.histrecall = true;
    f.keyLine.histpos = std::min(f.keyLine.histpos + step, kHistCursorMax);
    if (f.keyLine.histpos >= 1)
        return histAt(f, f.keyLine.histpos);
    f.keyLine.histpos = 1;
    return std::nullopt;
}

void enterAction(Session &f)
{
    // A recalled line goes out in place of keybuf, which is neither joined nor stored; histpos
    // then sits on the newest line, not one past it.
    if (f.keyLine.histrecall) {
        if (f.keyLine.histpos >= 1 && f.ui.MSComm1.isOpen())
            sendPaced(f, histAt(f, f.keyLine.histpos));
        f.keyLine.histrecall = false;
        f.keyLine.histpos = f.keyLine.histcount;
        return;
    }

    f.keyLine.sib = f.keyLine.joined(f.keyLine.ib);
    // sib ends with its carriage return, so a line enters the history only with five or more typed
    // characters, and only when shangcb returns false.
    if (f.keyLine.sib.size() > 5 && !shangcb(f, f.keyLine.sib))
        storeHistory(f, f.keyLine.sib);
    const long long typed = f.keyLine.ib;
    f.clearOutput();
    f.receive.showEcho();
    f.doEvents();
    // Copied: a key handled during the pass may compose a new sib.
    const QString line = f.keyLine.sib;
    if (f.ui.MSComm1.isOpen()) {
        // ib is read again after doEvents; each slot up to it costs a pause, even past the end of
        // line.
        const long long n = std::min(f.keyLine.ib, KeyLineState::kLastSlot + 1);
        for (long long m = 1; m <= n; ++m) {
            if (m <= line.size())
                f.output(QString(line.at(m - 1)));
            f.delay(f.keyLine.hold);
        }
    }
    // Every slot this line used is emptied, also when device output reset ib meanwhile.
    f.keyLine.emptySlots(std::max(typed, f.keyLine.ib));
}

// Walks the text backward from its last character down to index 1 and stops at the first carriage
// return, whose distance from the end becomes bntxc. ntfenter takes the text after the leftmost
// '#' passed. Example: "a\r#sh" meets '#' at step 3 and '\r' at step 4, so bntxb and bntxc are 4
// and sib is "sh\t\t\r".
bool tabScan(Session &f, const QString &source)
{
    const qsizetype n = source.size();
    qsizetype firstHash = -1;
    qsizetype k = 0;
    for (qsizetype step = 1; step <= n - 1; ++step) {
        k = step;
        const QChar c = source.at(n - step);
        if (c == u'#')
            firstHash = n - step;
        if (firstHash >= 0)
            f.keyLine.bntxb = step;
        if (c == u'\r') {
            f.keyLine.bntxc = step;
            break;
        }
    }
    if (k > 0)
        f.keyLine.ntf = source.right(k);
    if (firstHash >= 0)
        f.keyLine.ntfenter = source.mid(firstHash + 1);
    if (f.keyLine.bntxb > 0 && f.keyLine.bntxc > 0) {
        f.keyLine.sib = f.keyLine.ntfenter + QStringLiteral("\t\t\r");
        return true;
    }
    return false;
}

void afterTabSend(Session &f)
{
    f.receive.skipTabEcho();
    // Example: ib 3 with bntxc 4 gives 2*3+4-1 = 9.
    f.keyLine.ib = std::clamp<long long>(2 * f.keyLine.ib + f.keyLine.bntxc - 1, 0,
                                         KeyLineState::kLastTypedSlot + 1);
}

bool clsPending(const Session &f)
{
    return f.keyLine.sib == QStringLiteral("cls\r");
}

void clsResetStages(Session &f)
{
    f.upgrade.resetStages();
}

} // namespace bt::keyline
