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
    return f.histline[size_t(pos)];
}

void storeHistory(Session &f, const QString &line)
{
    if (f.histcount >= kHistLast) {
        // Full: the oldest line makes room for the newest.
        std::move(f.histline.begin() + 2, f.histline.begin() + kHistLast + 1,
                  f.histline.begin() + 1);
        f.histcount = kHistLast;
    } else {
        ++f.histcount;
    }
    f.histline[size_t(f.histcount)] = line;
    f.histpos = f.histcount + 1;
}

} // namespace

void sendPaced(Session &f, const QString &text)
{
    for (const QChar c : text) {
        f.output(QString(c));
        f.delay(f.hold);
    }
}

bool isCtrl(int shift, int keyCode, char letter)
{
    return shift == key::CtrlMask && keyCode == letter;
}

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

void backspace(Session &f)
{
    if (f.ib >= 0 && f.ib <= KeyLineState::kLastSlot)
        f.keybuf[size_t(f.ib)].clear();
    f.ib = std::max<long long>(f.ib - 1, 0);
}

void pacingKey(Session &f, int keyAscii)
{
    if (keyAscii == 'S')
        f.hold *= 2;
    if (keyAscii == 'K')
        f.hold /= 2;
}

std::optional<QString> historyMove(Session &f, int step)
{
    f.histrecall = true;
    f.histpos = std::min(f.histpos + step, kHistCursorMax);
    if (f.histpos >= 1)
        return histAt(f, f.histpos);
    f.histpos = 1;
    return std::nullopt;
}

void enterAction(Session &f)
{
    if (f.histrecall) {
        if (f.histpos >= 1 && f.MSComm1.isOpen())
            sendPaced(f, histAt(f, f.histpos));
        f.histrecall = false;
        f.histpos = f.histcount;
        return;
    }

    f.sib = f.joined(f.ib);
    if (f.sib.size() > 5 && !shangcb(f, f.sib))
        storeHistory(f, f.sib);
    const long long typed = f.ib;
    f.clearOutput();
    f.outs = true;
    f.doEvents();
    // Copied: a key handled during the pass may compose a new sib.
    const QString line = f.sib;
    if (f.MSComm1.isOpen()) {
        const long long n = std::min(f.ib, KeyLineState::kLastSlot + 1);
        for (long long m = 1; m <= n; ++m) {
            if (m <= line.size())
                f.output(QString(line.at(m - 1)));
            f.delay(f.hold);
        }
    }
    // Every slot this line used is emptied, also when device output reset ib meanwhile.
    f.emptySlots(std::max(typed, f.ib));
}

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
            f.bntxb = step;
        if (c == u'\r') {
            f.bntxc = step;
            break;
        }
    }
    if (k > 0)
        f.ntf = source.right(k);
    if (firstHash >= 0)
        f.ntfenter = source.mid(firstHash + 1);
    if (f.bntxb > 0 && f.bntxc > 0) {
        f.sib = f.ntfenter + QStringLiteral("\t\t\r");
        return true;
    }
    return false;
}

void afterTabSend(Session &f)
{
    f.outs = false;
    f.ib = std::clamp<long long>(2 * f.ib + f.bntxc - 1, 0, KeyLineState::kLastTypedSlot + 1);
}

bool clsPending(const Session &f)
{
    return f.sib == QStringLiteral("cls\r");
}

void clsResetStages(Session &f)
{
    f.upgrade().resetStages();
}

} // namespace bt::keyline
