#include "textlog/PagePrinter.h"

#include "state/Session.h"
#include "textlog/LineSplitters.h"

#include <algorithm>

namespace bt
{

namespace
{

// Height of one viewer line, twips: the label shows its height / 400 lines per page.
constexpr double kViewerLineHeight = 400;
// Extra advance after each drawn character, twips.
constexpr double kCharGap = 18;
// tsline slots blanked before each cut, so a shorter log leaves no old lines behind.
constexpr size_t kViewerBlanked = 12001;

void wrapLine(Session &f, double left)
{
    f.page.zuobiaox = left;
    f.page.zuobiaoy += f.page.yien;
}

// Draws one character and moves the pen past it (to a new line at a line break or past the
// right edge).
void printChar(Session &f, const QString &one, bool lineBreak, double left, float right)
{
    if (!lineBreak) {
        f.page.zuobiaox += f.ui.surface.drawChar(f.page.zuobiaox, f.page.zuobiaoy, one) + kCharGap;
        if (float(f.page.zuobiaox) > right)
            wrapLine(f, left);
    } else {
        wrapLine(f, left);
        f.ui.surface.drawText(f.page.zuobiaox, f.page.zuobiaoy, one);
    }
}

// Appends the page text to the capture log as one record. A failed write keeps the page
// text (nothing is lost; the next full page tries again with everything collected) and
// tells the operator once.
void logPage(Session &f)
{
    QString why;
    if (f.appendLog(f.captureLogPath, f.ui.Label2.caption(), u"\r\n", &why)) {
        if (!f.mode.ctrlb)
            f.ui.Label2.setCaption(QString());
        return;
    }
    captureLogRefused(f, why);
}

// Line j of the viewer's table; an index outside the cut log is an empty line.
QString viewerLine(const Session &f, long long j)
{
    if (j < 0 || j >= static_cast<long long>(f.page.tscn) || size_t(j) >= f.page.tsline.size())
        return QString();
    return f.page.tsline[size_t(j)];
}

void showLines(Session &f, long long from, long long to)
{
    f.ui.surface.cls();
    for (long long j = from; j <= to; ++j)
        printboy(f, viewerLine(f, j) + QStringLiteral("\r"));
}

// The newest page: P + 1 lines from line max(1, tscn - P).
void showNewestPage(Session &f, long long tscn, long long p)
{
    const long long s = std::max<long long>(1, tscn - p);
    showLines(f, s, s + p);
}

} // namespace

void printboy(Session &f, const QString &girl)
{
    const Rect l1 = f.ui.Label1.geometry();
    // Positions are compared in single precision.
    const float right = float(l1.left + l1.width);
    const float bottom = float(l1.top + l1.height);

    if (float(f.page.zuobiaox) > right)
        wrapLine(f, l1.left);
    if (float(f.page.zuobiaoy) > bottom) {
        f.delay(1);
        f.ui.surface.cls();
        if (f.page.dochang)
            logPage(f);
        toPageStart(f);
    }

    const QChar lineBreak = f.page.ufo.size() == 1 ? f.page.ufo.at(0) : QChar(0xFFFF);
    // One character at a time; a text of one character (the receive path's case, for
    // every received character) is passed on as it is, a longer one through one string.
    if (girl.size() == 1) {
        printChar(f, girl, girl.front() == lineBreak, l1.left, right);
        return;
    }
    QString one(1, QChar());
    for (const QChar c : girl) {
        one[0] = c;
        printChar(f, one, c == lineBreak, l1.left, right);
    }
}

void label1MouseDown(Session &f, int button, int shift)
{
    // A long day's log is paged from its newest part; a missing or unreadable log reads as
    // empty: the viewer still shows the page text.
    const ReadResult log = f.files.readText(f.captureLogPath, kMaxTextFileBytes, ReadPart::Tail);
    QString all = (log.ok ? log.text : QString()) + QStringLiteral("\r") + f.ui.Label2.caption();
    const size_t blanked = std::min(kViewerBlanked, f.page.tsline.size());
    std::fill(f.page.tsline.begin(), f.page.tsline.begin() + std::ptrdiff_t(blanked), QString());
    tsfun(f, all);
    f.page.dochang = false;

    if (shift != key::CtrlMask)
        return;
    if (button != mouse::Left && button != mouse::Right && button != mouse::Middle)
        return;

    // A label lower than one viewer line still pages, one line at a time.
    const long long p = std::max<long long>(
        1, static_cast<long long>(f.ui.Label1.geometry().height / kViewerLineHeight));
    const long long tscn = static_cast<long long>(f.page.tscn);
    const long long r = tscn % p;

    if (button == mouse::Left) {
        toPageStart(f);
        const long long s = tscn - p * f.page.tn;
        if (s < 0 && s >= r - p)
            showLines(f, 1, r);
        if (s >= 0)
            showLines(f, s, s + p);
        ++f.page.tn;
    } else if (button == mouse::Right) {
        toPageStart(f);
        --f.page.tn;
        long long s = tscn - p * f.page.tn;
        if (f.page.tn == 0) {
            // One page past the newest: show the newest page again.
            showNewestPage(f, tscn, p);
        } else if (s < tscn) {
            s = std::max<long long>(1, s);
            showLines(f, s, s + p);
        }
    } else {
        toPageStart(f);
        f.page.tn = 1;
        showNewestPage(f, tscn, p);
        f.page.dochang = true;
    }
}

void captureLogRefused(Session &f, const QString &why)
{
    if (f.page.captureLogWarned)
        return;
    f.page.captureLogWarned = true;
    f.ui.Label1.setCaption(
        QStringLiteral("无法写入记录文件 %1：%2。本页内容已保留，下一页时再次写入。")
            .arg(f.captureLogPath, why));
}

void captureLogNotRestarted(Session &f, const QString &why)
{
    if (f.page.captureLogWarned)
        return;
    f.page.captureLogWarned = true;
    f.ui.Label1.setCaption(QStringLiteral("无法写入记录文件 %1：%2。本次运行的记录不会保存。")
                               .arg(f.captureLogPath, why));
}

void toggleLineBreak(Session &f)
{
    if (f.page.ufo == QStringLiteral("\r")) {
        f.page.ufo = QStringLiteral("\n");
        printboy(f, QStringLiteral("Chr(10)"));
    } else {
        f.page.ufo = QStringLiteral("\r");
        printboy(f, QStringLiteral("Chr(13)"));
    }
}

void toPageStart(Session &f)
{
    const Rect l1 = f.ui.Label1.geometry();
    f.page.zuobiaox = l1.left;
    f.page.zuobiaoy = l1.top;
}

} // namespace bt
