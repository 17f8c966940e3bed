// The terminal view's widget side: how line ends and control characters show, and how a
// flood is shown (its bottom while it lasts, all of it once it stops).

#include "platform/qt/CanvasWidget.h"
#include "platform/qt/QtTextView.h"
#include "platform/qt/Twips.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScrollBar>
#include <QThread>

#include <gtest/gtest.h>

namespace bt
{
namespace
{

struct DisplayCase {
    const char *name;
    QString raw;
    QChar before;
    QString shown;
};

TEST(TerminalView, LineEndsAndControlCharacters)
{
    const DisplayCase cases[] = {
        {"CrLf", QStringLiteral("a\r\nb"), QChar(), QStringLiteral("a\nb")},
        {"LoneCr", QStringLiteral("a\rb"), QChar(), QStringLiteral("a\nb")},
        {"LoneLf", QStringLiteral("a\nb"), QChar(), QStringLiteral("a\nb")},
        {"LfCr", QStringLiteral("a\n\rb"), QChar(), QStringLiteral("a\n\nb")},
        {"CrLfSplitOverTwoPieces", QStringLiteral("\nb"), QChar(u'\r'), QStringLiteral("b")},
        {"ControlsShowNothing", QString(QChar(0)) + QStringLiteral("a\x07\x1b[b\tc"), QChar(),
         QStringLiteral("a[b\tc")},
        {"Chinese", QStringLiteral("交换机#\r\n"), QChar(), QStringLiteral("交换机#\n")},
    };
    for (const DisplayCase &c : cases)
        EXPECT_EQ(QtTextView::displayText(c.raw, c.before), c.shown) << c.name;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

QString numberedLines(int from, int count)
{
    QString s;
    for (int i = from; i < from + count; ++i)
        s += QStringLiteral("line %1 of the flood\r\n").arg(i, 5, 10, QChar(u'0'));
    return s;
}

// As the receive path shows a long chunk: the view is cleared, then the chunk goes in a
// character at a time.
void showChunk(QtTextView &view, const QString &chunk)
{
    view.setText(QString());
    for (const QChar c : chunk) {
        view.setSelStart(view.length());
        view.setSelText(QString(c));
    }
}

TEST(TerminalView, FloodShowsItsBottomWhileItLastsAndEverythingOnceItStops)
{
    TextPane edit;
    edit.resize(500, 240);
    edit.show();
    QtTextView view(&edit);
    const int rows = edit.visibleRows();

    // Chunks of 400 lines (far more than a screenful each), every 50 ms, for longer than the
    // flood's update interval: its first burst and at least one update later.
    int next = 0;
    bool sawPartial = false;
    QElapsedTimer flood;
    flood.start();
    int updates = 0;
    QString before;
    while (flood.elapsed() < QtTextView::kFloodFrameMs + 1000) {
        showChunk(view, numberedLines(next, 400));
        next += 400;
        pump(50);
        const QString shown = edit.toPlainText();
        if (shown.isEmpty())
            continue;
        if (shown != before)
            ++updates;
        before = shown;
        // Whatever the widget shows ends where a chunk the view held ended; while the flood
        // lasts it may be only the lines that fill the view, whole lines in their order.
        const QStringList lines = shown.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        const int last = lines.last().mid(5, 5).toInt();
        EXPECT_EQ(last % 400, 399) << qPrintable(lines.last());
        EXPECT_EQ(lines.first(), QStringLiteral("line %1 of the flood")
                                     .arg(last - int(lines.size()) + 1, 5, 10, QChar(u'0')));
        if (lines.size() < 400) {
            sawPartial = true;
            EXPECT_GE(lines.size(), rows) << "the bottom of the flood fills the view";
        }
    }
    EXPECT_TRUE(sawPartial) << "a flood puts in only its bottom lines";
    // Shown at once, then once an interval: not at every chunk (some 100 of them; a slow
    // machine that pauses long enough between two chunks may show a few more).
    EXPECT_GE(updates, 2);
    EXPECT_LE(updates, 10);

    // The flood stops: shortly after, the widget holds the whole of what the view holds,
    // scrolled to its end.
    pump(QtTextView::kFloodQuietMs + 300);
    EXPECT_EQ(edit.toPlainText(), QtTextView::displayText(view.text()));
    EXPECT_TRUE(edit.toPlainText().endsWith(
        QStringLiteral("line %1 of the flood\n").arg(next - 1, 5, 10, QChar(u'0'))));
    EXPECT_EQ(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());
}

// Text at 115200 baud (a read of some 460 characters every 40 ms) while the window is held
// up once for 300 ms (a long handler, a loaded machine): the late update finds more than a
// screenful waiting, yet that is no flood, and the view goes on showing the newest text at
// once instead of jumping only every few seconds.
TEST(TerminalView, ALateUpdateAtLineRateIsNoFlood)
{
    TextPane edit;
    edit.resize(500, 240);
    edit.show();
    QtTextView view(&edit);
    auto read = [&](int n) {
        const QString lines = numberedLines(n * 20, 20); // 20 lines of 23 characters
        for (const QChar c : lines) {
            view.setSelStart(view.length());
            view.setSelText(QString(c));
        }
    };
    int n = 0;
    for (; n < 10; ++n) {
        read(n);
        pump(40);
    }
    // Held up: 300 ms of reads without a pass of the event loop.
    for (int i = 0; i < 8; ++i, ++n) {
        read(n);
        QThread::msleep(40);
    }
    for (int i = 0; i < 5; ++i, ++n) {
        read(n);
        pump(40);
    }
    EXPECT_TRUE(edit.toPlainText().endsWith(
        QStringLiteral("line %1 of the flood\n").arg(n * 20 - 1, 5, 10, QChar(u'0'))))
        << "the view stopped following the text after the late update";
}

// One long chunk and then nothing (the echo of a direct send, output that waited behind a
// message box): the widget shows its bottom at once and all of it shortly after, although
// no more text comes to end the flood.
TEST(TerminalView, OneLongChunkShowsWholeWithoutMoreText)
{
    TextPane edit;
    edit.resize(500, 240);
    edit.show();
    QtTextView view(&edit);
    showChunk(view, numberedLines(0, 150));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && edit.toPlainText() != QtTextView::displayText(view.text()))
        pump(20);
    EXPECT_EQ(edit.toPlainText(), QtTextView::displayText(view.text()));
    EXPECT_TRUE(edit.toPlainText().startsWith(QStringLiteral("line 00000 of the flood\n")));
    EXPECT_EQ(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());
}

// Records the areas a widget is asked to paint.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(QWidget *w) { w->installEventFilter(this); }
    std::vector<QRect> rects;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent *>(e)->rect());
        return false;
    }
};

// A pane that follows text coming a line at a time moves what it shows and paints only the
// rows the new text touched, not the whole pane.
TEST(TextPane, FollowingAStreamPaintsOnlyTheNewRows)
{
    TextPane pane;
    pane.resize(500, 240);
    pane.show();
    for (int i = 0; i < 30; ++i)
        pane.append(QStringLiteral("line %1 of the stream\n").arg(i));
    pump(400);
    PaintSpy spy(pane.viewport());
    for (int i = 30; i < 40; ++i) {
        pane.append(QStringLiteral("line %1 of the stream\n").arg(i));
        pump(50);
    }
    ASSERT_FALSE(spy.rects.empty()) << "the new lines were never painted";
    for (const QRect &r : spy.rects)
        EXPECT_LE(r.height(), 3 * pane.rowHeight()) << r.y() << " " << r.height();
    EXPECT_EQ(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
    EXPECT_TRUE(pane.toPlainText().endsWith(QStringLiteral("line 39 of the stream\n")));
}

// Drawing on the window under a shown pane repaints neither the window there nor the pane:
// it shows when the pane goes away.
TEST(TextPane, DrawingUnderThePaneWaitsUntilItGoes)
{
    CanvasWidget canvas;
    canvas.resize(600, 400);
    TextPane *pane = new TextPane(&canvas);
    pane->setGeometry(50, 50, 400, 250);
    canvas.show();
    pane->append(QStringLiteral("the view\n"));
    pump(300);
    PaintSpy onCanvas(&canvas);
    PaintSpy onPane(pane->viewport());
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 20; ++col)
            canvas.drawChar(toTwips(80 + col * 12, &canvas), toTwips(70 + row * 20, &canvas),
                            QStringLiteral("X"));
    pump(300);
    for (const QRect &r : onCanvas.rects)
        EXPECT_FALSE(r.intersects(pane->geometry())) << r.x() << "," << r.y();
    EXPECT_TRUE(onPane.rects.empty()) << onPane.rects.size() << " paints of the pane";
    pane->hide();
    pump(300);
    QRegion painted;
    for (const QRect &r : onCanvas.rects)
        painted += r;
    EXPECT_TRUE(painted.intersects(QRect(80, 70, 240, 200))) << "the drawing never showed";
}

// Every kind of row shows its text: Latin and Chinese (put together from glyph tiles), a row
// with a combining mark (drawn as text), and a selection on its own colour in both.
TEST(TextPane, RowsOfEveryKindShowTheirTextAndTheSelection)
{
    TextPane pane;
    pane.resize(500, 240);
    QPalette p = pane.palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, Qt::blue);
    p.setColor(QPalette::HighlightedText, Qt::white);
    pane.setPalette(p);
    pane.show();
    const QString rows[] = {QStringLiteral("Switch#show clock"), QStringLiteral("交换机已就绪"),
                            QStringLiteral("cafe\u0301 menu"), QString()};
    pane.setPlainText(rows[0] + u'\n' + rows[1] + u'\n' + rows[2] + u'\n');
    // Pixels of a row: dark ones are text, pure blue ones the selection.
    const auto count = [&](const QImage &image, int row, QRgb colour) {
        int n = 0;
        const int top = TextPane::kMargin + row * pane.rowHeight();
        for (int y = top; y < top + pane.rowHeight(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                n += colour == qRgb(0, 0, 0) ? qGray(c) < 96 : c == colour;
            }
        }
        return n;
    };
    QImage shown = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int r = 0; r < 3; ++r) {
        EXPECT_GT(count(shown, r, qRgb(0, 0, 0)), 20) << "row " << r << " shows no text";
        EXPECT_EQ(count(shown, r, qRgb(0, 0, 255)), 0) << "row " << r;
    }
    EXPECT_EQ(count(shown, 3, qRgb(0, 0, 0)), 0) << "the empty last row shows text";

    // "show" in the first row and "menu" in the third are selected.
    pane.setSelection(7, 11);
    shown = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(count(shown, 0, qRgb(0, 0, 255)), 100) << "the selection does not show";
    EXPECT_EQ(pane.selectedText(), QStringLiteral("show"));
    const qsizetype menu = pane.toPlainText().indexOf(QStringLiteral("menu"));
    pane.setSelection(menu, menu + 4);
    shown = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(count(shown, 2, qRgb(0, 0, 255)), 100) << "the selection does not show as text";
    EXPECT_EQ(count(shown, 0, qRgb(0, 0, 255)), 0);
}

} // namespace
} // namespace bt
