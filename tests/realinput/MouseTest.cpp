// The mouse through the X server: the terminal view takes the presses where it is shown
// (selection, copy on select, right-button paste, wheel, logging stays on), Ctrl+click on
// the picture screen pages the capture log, and a click on the window asks the
// factory-reset question with Cancel as the answer to Enter.

#include "RealWindow.h"

namespace bt::test
{
namespace
{

using ViewMouse = RealWindow;
using PictureScreen = RealWindow;
using FactoryReset = RealWindow;

QByteArray lines(int count, const QByteArray &stem)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += stem + QByteArray::number(i) + "\r\n";
    return text;
}

// Drag over the first line of the view copies it; a right click pastes it into the line
// being typed, and Enter sends it to the device.
TEST_F(ViewMouse, DragSelectRightClickPasteAndEnter)
{
    start();
    openPort();
    click(Ctl::Txt);
    device("SELECTME-4711\r\nSwitch#");
    const QRect view = rect(Ctl::View);
    const QImage before = settled();
    // The first line of text lies at the top of the view.
    x->drag(win, view.topLeft() + QPoint(3, 18), QPoint(view.right() - 40, view.top() + 18));
    const QImage selected = waitChange(before, view, 100);
    ASSERT_FALSE(selected.isNull()) << "the drag selected nothing";
    keep(selected, QStringLiteral("selection"));
    clickAt(view.center(), 3);
    x->key(QStringLiteral("Return"));
    const QByteArray got = waitWire("SELECTME-4711");
    EXPECT_TRUE(got.contains("SELECTME-4711")) << got.toHex(' ').constData();
}

// A double click selects the word under it: it is copied at the release, pasted with a
// right click and sent with Enter.
TEST_F(ViewMouse, DoubleClickTakesAWord)
{
    start();
    openPort();
    click(Ctl::Txt);
    device("WORDONE-4711 and the rest\r\nSwitch#");
    const QRect view = rect(Ctl::View);
    const QImage before = settled();
    x->doubleClick(win, view.topLeft() + QPoint(8, 18));
    ASSERT_FALSE(waitChange(before, view, 100).isNull()) << "the double click selected nothing";
    clickAt(view.center(), 3);
    x->key(QStringLiteral("Return"));
    const QByteArray got = waitWire("WORDONE\r");
    EXPECT_TRUE(got.contains("WORDONE\r")) << QByteArray(got).replace('\r', "<CR>").constData();
    EXPECT_FALSE(got.contains("4711")) << "more than the word was taken: " << got.constData();
}

// A long chunk that comes in one go while the view shows (the echo of a direct send,
// output held behind a message box), and nothing after it: once it has settled, the view
// scrolls to its first line, and that line can be copied and sent like any other.
TEST_F(ViewMouse, OneLongChunkCanBeScrolledToItsFirstLineAndCopied)
{
    start();
    openPort();
    click(Ctl::Txt);
    const QRect view = rect(Ctl::View);
    QByteArray chunk;
    for (int i = 0; i < 150; ++i)
        chunk += "line " + QByteArray::number(1000 + i) + " of the chunk\r\n";
    const QImage empty = settled();
    device(chunk);
    ASSERT_FALSE(waitChange(empty, view, 500).isNull()) << "the chunk was not shown";
    keep(settled(), QStringLiteral("chunk-bottom"));
    x->key(QStringLiteral("Home"), {QStringLiteral("Control_L")});
    const QImage top = settled();
    keep(top, QStringLiteral("chunk-top"));
    x->drag(win, view.topLeft() + QPoint(3, 18), QPoint(view.right() - 40, view.top() + 18));
    ASSERT_FALSE(waitChange(top, view, 100).isNull()) << "the drag selected nothing";
    clickAt(view.center(), 3);
    x->key(QStringLiteral("Return"));
    const QByteArray got = waitWire("\r");
    EXPECT_TRUE(got.contains("line 1000 of the chunk"))
        << "the first line was not in the view: " << got.constData();
}

// The wheel scrolls the view; a plain click on it leaves capture logging on, so the next
// full page still reaches "/110.txt".
TEST_F(ViewMouse, WheelScrollsAndAClickKeepsLoggingOn)
{
    start();
    openPort();
    click(Ctl::Txt);
    const QRect view = rect(Ctl::View);
    device(lines(80, "older line "));
    const QImage bottom = settled();
    x->wheel(win, view.center(), -5);
    ASSERT_FALSE(waitChange(bottom, view, 500).isNull()) << "the wheel did not scroll the view";

    clickAt(view.center());
    const QByteArray logBefore = readFile(QStringLiteral("110.txt"));
    device(lines(60, "after the click "));
    EXPECT_TRUE(waitFor([&] {
        return readFile(QStringLiteral("110.txt")).contains("after the click 1");
    })) << "a click on the view turned capture logging off";
    EXPECT_NE(readFile(QStringLiteral("110.txt")), logBefore);
}

// Ctrl+click on the picture screen shows a page of the capture log there.
TEST_F(PictureScreen, CtrlClickPagesTheLog)
{
    start();
    openPort();
    device(lines(70, "logged line "));
    ASSERT_TRUE(
        waitFor([&] { return readFile(QStringLiteral("110.txt")).contains("logged line 30"); }));
    const QRect label = rect(Ctl::Label1);
    const QImage before = settled();
    x->keyDown(QStringLiteral("Control_L"));
    clickAt(label.center());
    x->keyUp(QStringLiteral("Control_L"));
    const QImage paged = waitChange(before, label, 300);
    ASSERT_FALSE(paged.isNull()) << "Ctrl+click showed no page of the log";
    keep(paged, QStringLiteral("log-page"));
}

// A click on the window asks the question; Enter answers Cancel and nothing is sent.
// Asked again and answered OK, the erase script goes out line by line.
TEST_F(FactoryReset, WindowClickAsksAndEnterCancels)
{
    writeFile(QStringLiteral("erase.txt"), "erase startup-config\r\nreload\r\n");
    start();
    openPort();
    const QString title = QStringLiteral("Orvella@串口通信");
    // The window's own background: left of the drawing area.
    const QPoint background(4, x->geometry(win).height() / 2);
    clickAt(background);
    unsigned long box = waitBox(title);
    ASSERT_NE(box, 0u) << "a click on the window asked nothing";
    answerBox(box, QStringLiteral("Return"));
    EXPECT_FALSE(waitWire("erase", 1500).contains("erase")) << "Enter wiped the switch";

    clickAt(background);
    box = waitBox(title);
    ASSERT_NE(box, 0u);
    x->focus(box);
    // From Cancel (the default) to OK, and press it.
    x->key(QStringLiteral("Tab"), {QStringLiteral("Shift_L")});
    answerBox(box, QStringLiteral("space"));
    const QByteArray got = waitWire("reload");
    EXPECT_TRUE(got.contains("erase startup-config")) << got.constData();
    EXPECT_TRUE(got.contains("reload")) << got.constData();
}

} // namespace
} // namespace bt::test
