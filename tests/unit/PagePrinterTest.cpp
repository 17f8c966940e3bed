// The page printer on the window surface, the capture log "/110.txt" and its viewer.

#include "textlog/PagePrinter.h"
#include "fakes/Rig.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// Label1 of these tests: left 240, top 360, 1000 wide, 4100 high (P = 10 viewer lines).
// With the fake's 120-twip characters each one advances 138 twips.
constexpr Rect kLabel{240, 360, 1000, 4100};
// For this label the right edge is at x 1240 and the bottom at y 4460. kStep is the character
// width plus the 18-twip gap.
constexpr double kRight = 240 + 1000;
constexpr double kBottom = 360 + 4100;
constexpr double kStep = 120 + 18;

// rig is declared before f, so it is fully built before f binds to its session in the initialiser
// list. The body then loads the rig and puts the pen at Label1's top-left corner.
struct Printer {
    Rig rig;
    Session &f;
    Printer() : f(rig.session())
    {
        rig.load();
        rig.label1.setGeometry(kLabel);
        f.page.zuobiaox = kLabel.left;
        f.page.zuobiaoy = kLabel.top;
    }
};

TEST(PagePrinter, WrapsOnlyPastTheRightEdge)
{
    struct Row {
        const char *name;
        double startX;
        double firstX, firstY, secondX, secondY;
    };
    // A character is drawn wherever x is at most kRight. Past it, the pen first moves to the left
    // edge and 350 twips down (360 to 710). For example, starting at 1240 draws "a" at 1240; "b"
    // would land at 1378, so it wraps to 240, 710. Starting at 964 leaves room for both (964,
    // 1102) on the first line.
    for (Row r :
         {Row{"AtTheEdgeStillDrawn", kRight, kRight, 360, 240, 710},
          Row{"JustLeftOfTheEdge", kRight - 1, kRight - 1, 360, 240, 710},
          Row{"PastTheEdgeWrapsFirst", kRight + 1, 240, 710, 240 + kStep, 710},
          Row{"RoomForTwo", kRight - 2 * kStep, kRight - 2 * kStep, 360, kRight - kStep, 360}}) {
        Printer p;
        p.f.page.zuobiaox = r.startX;
        printboy(p.f, QStringLiteral("ab"));
        const auto &d = p.rig.surface.drawn();
        ASSERT_EQ(d.size(), 2u) << r.name;
        EXPECT_DOUBLE_EQ(d[0].x, r.firstX) << r.name;
        EXPECT_DOUBLE_EQ(d[0].y, r.firstY) << r.name;
        EXPECT_DOUBLE_EQ(d[1].x, r.secondX) << r.name;
        EXPECT_DOUBLE_EQ(d[1].y, r.secondY) << r.name;
    }
}

TEST(PagePrinter, LineBreakCharacterFollowsUfo)
{
    struct Row {
        const char *name;
        const char *ufo;
        // x, y of a, CR, b, LF, c
        std::array<std::pair<double, double>, 5> at;
    };
    // Lines are 350 twips apart: y2 is 710.
    const double l = kLabel.left, t = kLabel.top, y2 = t + 350;
    // The character named by ufo breaks the line. It is recorded at the start of the new line
    // without advancing, so the next character lands on the same spot. The other line-end
    // character advances like any letter.
    for (const Row &r : {Row{"CarriageReturnBreaks",
                             "\r",
                             {{{l, t}, {l, y2}, {l, y2}, {l + kStep, y2}, {l + 2 * kStep, y2}}}},
                         Row{"LineFeedBreaks",
                             "\n",
                             {{{l, t}, {l + kStep, t}, {l + 2 * kStep, t}, {l, y2}, {l, y2}}}}}) {
        Printer p;
        p.f.page.ufo = QString::fromLatin1(r.ufo);
        printboy(p.f, QStringLiteral("a\rb\nc"));
        const auto &d = p.rig.surface.drawn();
        ASSERT_EQ(d.size(), 5u) << r.name;
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(d[i].x, r.at[i].first) << r.name << " char " << i;
            EXPECT_DOUBLE_EQ(d[i].y, r.at[i].second) << r.name << " char " << i;
        }
    }
}

TEST(PagePrinter, LongTextRunsBelowAndTheNextCallStartsANewPage)
{
    Printer p;
    // The pen starts 10 twips above the bottom. The two breaks carry it below the bottom, but all
    // five characters are still drawn.
    p.f.page.zuobiaoy = kBottom - 10;
    printboy(p.f, QStringLiteral("a\rb\rc"));
    EXPECT_EQ(p.rig.surface.drawn().size(), 5u) << "drawn in full below the bottom";
    EXPECT_GT(p.f.page.zuobiaoy, kBottom);
    const int cls = p.rig.surface.clsCount();
    // The page change happens at the start of the next call, once the pen is already below the
    // bottom. It clears the surface once and draws "d" at the label's top-left corner.
    printboy(p.f, QStringLiteral("d"));
    EXPECT_EQ(p.rig.surface.clsCount(), cls + 1);
    ASSERT_EQ(p.rig.surface.drawn().size(), 1u);
    EXPECT_DOUBLE_EQ(p.rig.surface.drawn()[0].x, kLabel.left);
    EXPECT_DOUBLE_EQ(p.rig.surface.drawn()[0].y, kLabel.top);
}

TEST(PagePrinter, FullPageAppendsARecord)
{
    struct Row {
        const char *name;
        bool machine;
        bool logging;
        const char *log;       // "/110.txt" afterwards
        const char *pageAfter; // page text afterwards
    };
    // The log starts as a single CRLF. With logging on, each page change appends the page text and
    // a CRLF. Manual control empties Label2 after each record, so the records are P1 and P2.
    // Machine control keeps it, so the second record is P1P2. With logging off the log is not
    // touched and the page text piles up.
    for (Row r : {Row{"ManualEmptiesThePage", false, true, "\r\nP1\r\nP2\r\n", ""},
                  Row{"MachineKeepsThePage", true, true, "\r\nP1\r\nP1P2\r\n", "P1P2"},
                  Row{"LoggingOffKeepsThePage", false, false, "\r\n", "P1P2"}}) {
        Printer p;
        p.f.mode.ctrlb = r.machine;
        p.f.page.dochang = r.logging;
        for (const char *page : {"P1", "P2"}) {
            // Label2 grows by one page name per round. The second record then shows whether the
            // first page's text was cleared.
            p.rig.label2.setCaption(p.rig.label2.caption() + QString::fromLatin1(page));
            p.f.page.zuobiaoy = kBottom + 1;
            const Duration slept = p.rig.clock.slept();
            const int cls = p.rig.surface.clsCount();
            printboy(p.f, QStringLiteral("x"));
            // Each page change pauses for at least 20 ms of clock time before drawing.
            EXPECT_GE(p.rig.clock.slept() - slept, ms(20)) << r.name;
            EXPECT_EQ(p.rig.surface.clsCount(), cls + 1) << r.name;
            ASSERT_EQ(p.rig.surface.drawn().size(), 1u) << r.name;
            EXPECT_DOUBLE_EQ(p.rig.surface.drawn()[0].y, kLabel.top) << r.name;
        }
        EXPECT_EQ(p.rig.readFile("/110.txt"), QByteArray(r.log)) << r.name;
        EXPECT_EQ(p.rig.label2.caption(), QString::fromLatin1(r.pageAfter)) << r.name;
    }
}

TEST(PagePrinter, UnwritableLogKeepsThePageAndTellsOnce)
{
    Printer p;
    // A folder in the log's place: no append can succeed, whoever runs the test.
    QFile::remove(p.rig.path("/110.txt"));
    // A directory at the log's path makes every append fail.
    ASSERT_TRUE(QDir().mkpath(p.rig.path("/110.txt")));
    for (const char *page : {"P1", "P2"}) {
        p.rig.label2.setCaption(p.rig.label2.caption() + QString::fromLatin1(page));
        p.f.page.zuobiaoy = kBottom + 1;
        printboy(p.f, QStringLiteral("x"));
    }
    EXPECT_EQ(p.rig.label2.caption(), QStringLiteral("P1P2")) << "nothing is lost";
    EXPECT_TRUE(p.f.page.captureLogWarned);
    EXPECT_TRUE(p.rig.label1.caption().contains(QStringLiteral("无法写入记录文件")));
    // Two failed page changes write Label1 only once. The warning flag stops the second one.
    EXPECT_EQ(p.rig.journal.lines().filter(QStringLiteral("Label1.Caption")).size(), 1);
}

// The log of the worked example: 23 logged lines and the page text "PAGE" cut into
// tsline 1..25, so tscn is 26 and P is 10 (R = 6).
struct Viewer : Printer {
    Viewer()
    {
        QByteArray log;
        for (int i = 1; i <= 23; ++i)
            log += "L" + QByteArray::number(i) + "\r\n";
        rig.writeFile("/110.txt", log);
        rig.label2.setCaption(QStringLiteral("PAGE"));
    }
    // What drawing lines from..to of that log puts on the surface.
    static QString lines(int from, int to)
    {
        QString s;
        for (int j = from; j <= to; ++j) {
            if (j == 1)
                s += QStringLiteral("L1");
            else if (j <= 23)
                s += QStringLiteral("\nL%1").arg(j);
            else if (j == 24)
                s += QStringLiteral("\n");
            else if (j == 25)
                s += QStringLiteral("PAGE");
            s += u'\r';
        }
        return s;
    }
    // Ctrl alone is the default, because it is the only modifier that pages.
    void click(int button, int shift = key::CtrlMask) { rig.form->Label1_MouseDown(button, shift); }
    QString shown() const { return rig.surface.drawnText(); }
};

TEST(LogViewer, PagesBackAndForthThroughTheWorkedExample)
{
    Viewer v;
    struct Step {
        const char *name;
        int button;
        QString shown;
        long long tn;
        bool redraws = true;
    };
    // tn counts pages back from the newest. Left adds one, right takes one away, and middle sets
    // it to 1. Pages step by 10 lines and share one line (16..26, 6..16). The oldest page is
    // partial (1..6). tn keeps counting past both ends (5, -1), but those presses draw nothing
    // new.
    const std::vector<Step> steps = {
        {"Back1", mouse::Left, Viewer::lines(16, 26), 2},
        {"Back2", mouse::Left, Viewer::lines(6, 16), 3},
        {"Back3OldestPartialPage", mouse::Left, Viewer::lines(1, 6), 4},
        {"Back4NothingNew", mouse::Left, Viewer::lines(1, 6), 5, false},
        {"Forward1", mouse::Right, Viewer::lines(1, 11), 4},
        {"Forward2", mouse::Right, Viewer::lines(1, 11), 3},
        {"Forward3", mouse::Right, Viewer::lines(6, 16), 2},
        {"Forward4Newest", mouse::Right, Viewer::lines(16, 26), 1},
        {"Forward5PastNewestShowsNewest", mouse::Right, Viewer::lines(16, 26), 0},
        {"Forward6NothingNew", mouse::Right, Viewer::lines(16, 26), -1, false},
        {"MiddleNewest", mouse::Middle, Viewer::lines(16, 26), 1},
    };
    for (const Step &s : steps) {
        const int cls = v.rig.surface.clsCount();
        v.click(s.button);
        EXPECT_DOUBLE_EQ(v.f.page.tscn, 26) << s.name;
        EXPECT_EQ(v.shown(), s.shown) << s.name;
        EXPECT_EQ(v.f.page.tn, s.tn) << s.name;
        // A redraw is detected by the surface's clear count changing.
        EXPECT_EQ(v.rig.surface.clsCount() != cls, s.redraws) << s.name;
        // Only the middle button turns logging back on. The paging presses all leave dochang
        // false.
        EXPECT_EQ(v.f.page.dochang, s.button == mouse::Middle) << s.name;
    }
    EXPECT_EQ(v.rig.readFile("/110.txt").count("\r\n"), 23) << "the viewer never writes";
}

TEST(LogViewer, EveryPressTurnsLoggingOffOnlyCtrlAlonePages)
{
    struct Row {
        const char *name;
        int button;
        int shift;
    };
    // Any modifier other than Ctrl alone, or two buttons at once, turns logging off and leaves
    // both the surface and tn unchanged. The log is still read, so tscn is 26 regardless.
    for (Row r : {Row{"PlainLeft", mouse::Left, 0}, Row{"ShiftLeft", mouse::Left, key::ShiftMask},
                  Row{"CtrlShiftLeft", mouse::Left, key::CtrlMask | key::ShiftMask},
                  Row{"CtrlAltMiddle", mouse::Middle, key::CtrlMask | key::AltMask},
                  Row{"CtrlTwoButtons", mouse::Left | mouse::Right, key::CtrlMask}}) {
        Viewer v;
        v.f.ui.surface.drawText(1, 2, QStringLiteral("before"));
        v.click(r.button, r.shift);
        EXPECT_FALSE(v.f.page.dochang) << r.name;
        EXPECT_EQ(v.shown(), QStringLiteral("before")) << r.name;
        EXPECT_EQ(v.f.page.tn, 1) << r.name;
        EXPECT_DOUBLE_EQ(v.f.page.tscn, 26) << r.name << " the log is still read";
    }
}

TEST(LogViewer, ShortLabelPagesOneLineAtATime)
{
    Viewer v;
    // A label 399 twips high fits two lines, so each press steps back by one line.
    v.rig.label1.setGeometry({240, 360, 1000, 399});
    v.click(mouse::Left);
    EXPECT_EQ(v.shown(), Viewer::lines(25, 26));
    v.click(mouse::Left);
    EXPECT_EQ(v.shown(), Viewer::lines(24, 25));
    v.click(mouse::Middle);
    EXPECT_EQ(v.shown(), Viewer::lines(25, 26));
}

TEST(LogViewer, MissingLogShowsThePageText)
{
    Viewer v;
    QFile::remove(v.rig.path("/110.txt"));
    v.rig.label2.setCaption(QStringLiteral("one\rtwo"));
    v.click(mouse::Middle);
    // "" + CR + page text: lines "", "one", "two"; tscn 4.
    EXPECT_DOUBLE_EQ(v.f.page.tscn, 4);
    // Three real lines and eight empty ones fill the eleven slots of a page.
    EXPECT_EQ(v.shown(),
              QStringLiteral("\rone\rtwo\r") + QString(QStringLiteral("\r")).repeated(8));
    EXPECT_TRUE(v.f.page.dochang);
}

} // namespace
