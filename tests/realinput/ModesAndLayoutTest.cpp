// Mode buttons, timers and layout through the X server: the buttons by mouse (machine
// control catches the boot menu), Esc in machine control and a double click in the MAC
// result view, a paced send that a box interrupts, a resize by the window's geometry, and
// the captions inside their buttons.

#include "RealWindow.h"

#include <QElapsedTimer>

namespace bt::test
{
namespace
{

using ModeButtons = RealWindow;
using MacList = RealWindow;
using MacRegistryAway = RealWindow;
using PacedSend = RealWindow;
using Layout = RealWindow;

// The "bs" button loads BIOS.txt and a click on the window pours it out; the mouse-up on
// "人" turns machine control on, which breaks into the boot menu.
TEST_F(ModeButtons, BsThenWindowClickSendsAndMachineControlBreaksIn)
{
    writeFile(QStringLiteral("BIOS.txt"), "upgrade bios\r\nboot\r\n");
    start();
    openPort();
    click(Ctl::Bs);
    clickAt(QPoint(4, x->geometry(win).height() / 2));
    const QByteArray sent = waitWire("boot");
    EXPECT_TRUE(sent.contains("upgrade bios")) << sent.constData();

    const QRect mode = rect(Ctl::Mode);
    const QImage before = settled();
    click(Ctl::Mode);
    ASSERT_FALSE(waitChange(before, mode, 20).isNull()) << "the caption stayed 人";
    device("BIOS BOOTING[Ctrl+B Enter BIOS]... 3");
    EXPECT_TRUE(waitWire("\x02").contains('\x02')) << "machine control did not break in";
}

// Esc in machine control loads the MAC list and shows the result view; a double click in
// it hides it again.
TEST_F(MacList, EscLoadsTheListAndADoubleClickHidesTheResults)
{
    writeFile(QStringLiteral("MACautro.txt"),
              "SN0001\t00-1a-2b-3c-4d-01\r\nSN0002\t00-1a-2b-3c-4d-02\r\n");
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    start();
    openPort();
    click(Ctl::Mode);
    const QRect view = rect(Ctl::View);
    const QImage before = settled();
    focusMain();
    x->key(QStringLiteral("Escape"));
    const QImage results = waitChange(before, view, view.width() * view.height() / 4);
    if (results.isNull()) {
        // A message box may stand in front of the results.
        for (const TopWindow &w : x->windows())
            ADD_FAILURE() << "window: " << qPrintable(w.title);
        FAIL() << "Esc showed no result view";
    }
    keep(results, QStringLiteral("results"));
    x->doubleClick(win, view.center());
    const QImage hidden = waitChange(results, view, view.width() * view.height() / 4);
    EXPECT_FALSE(hidden.isNull()) << "the double click did not hide the result view";
}

// A bench with a registry in benchterm.ini whose server cannot be reached: Esc in machine
// control says why in a box and MAC programming stays off; the switch on the line, at its
// boot loader, is sent no MAC command.
TEST_F(MacRegistryAway, EscShowsTheReasonAndSendsNoAddress)
{
    writeFile(QStringLiteral("MACautro.txt"),
              "SN0001\t00-1a-2b-3c-4d-01\r\nSN0002\t00-1a-2b-3c-4d-02\r\n");
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    writeFile(QStringLiteral("benchterm.ini"),
              "[registry]\r\nurl=host=" + path(QStringLiteral("no-server")).toUtf8() +
                  " dbname=benchterm_mac\r\nbench=bench-07\r\n");
    start();
    keep(settled(), QStringLiteral("start"));
    openPort();
    click(Ctl::Mode);
    settled();
    focusMain();
    x->key(QStringLiteral("Escape"));
    const unsigned long box = waitBox(QStringLiteral("串口通信"));
    ASSERT_NE(box, 0u) << "Esc said nothing about the registry";
    keep(x->grab(box), QStringLiteral("registry-away"));
    answerBox(box, QStringLiteral("Return"));
    wire();
    device("\r\n[Boot]: ");
    EXPECT_FALSE(waitWire("00-1a", 2000).contains("00-1a")) << "an address went out";
}

// The "sda" button chooses a script in the open-file dialog and a click on the window
// starts the paced sender, one line per tick. The dialog opened again in the middle and
// left open 1.5 s holds the ticks; afterwards the lines still come one per tick, never in
// a burst.
TEST_F(PacedSend, ABoxInTheMiddleReleasesNoBurst)
{
    QByteArray script;
    for (int i = 0; i < 90; ++i)
        script += "no vlan " + QByteArray::number(100 + i) + "\r\n";
    writeFile(QStringLiteral("paced.txt"), script);
    start();
    openPort();
    const auto otherWindow = [](const QString &t) { return t != kCaption && !t.isEmpty(); };
    click(Ctl::Sda);
    unsigned long dialog = x->waitWindow(otherWindow, kWaitMs);
    ASSERT_NE(dialog, 0u) << "no open-file dialog";
    x->focus(dialog);
    x->type(path(QStringLiteral("paced.txt")));
    answerBox(dialog, QStringLiteral("Return"));
    clickAt(QPoint(4, x->geometry(win).height() / 2));
    ASSERT_TRUE(waitWire("no vlan 105").contains("no vlan 105"));

    click(Ctl::Sda);
    dialog = x->waitWindow(otherWindow, kWaitMs);
    ASSERT_NE(dialog, 0u) << "no open-file dialog";
    QElapsedTimer open;
    open.start();
    waitFor([&] { return open.elapsed() > 1500; });
    wire();
    answerBox(dialog, QStringLiteral("Escape"));

    // Each line starts with the LF of the line end before it: stamp their arrival.
    std::vector<qint64> arrivals;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        const QByteArray got = pty->readFor(5);
        for (char c : got)
            if (c == '\n')
                arrivals.push_back(t.elapsed());
    }
    ASSERT_GE(arrivals.size(), 10u) << "the paced send did not go on after the box";
    // One line per 50 ms tick: at most 8 lines within any 250 ms (a burst sent dozens).
    size_t worst = 0;
    for (size_t i = 0; i < arrivals.size(); ++i) {
        size_t j = i;
        while (j < arrivals.size() && arrivals[j] - arrivals[i] < 250)
            ++j;
        worst = std::max(worst, j - i);
    }
    EXPECT_LE(worst, 8u) << "lines came in a burst after the box";
}

// Resizing the window by its geometry re-lays the controls: the buttons move to the new
// right edge and work there.
TEST_F(Layout, ResizeMovesTheColumnAndItWorksThere)
{
    writeFile(QStringLiteral("BIOS.txt"), "show bios\r\n");
    start();
    openPort();
    const QRect oldBs = rect(Ctl::Bs);
    x->resize(win, QSize(1200, 700));
    ASSERT_TRUE(waitFor([&] { return x->geometry(win).width() == 1200; }));
    const QRect newBs = rect(Ctl::Bs);
    ASSERT_GT(newBs.left(), oldBs.left() + 100);
    const QImage shown = settled();
    keep(shown, QStringLiteral("resized"));
    // The "bs" button's colour is where the layout put it.
    const QColor c = shown.pixelColor(newBs.center() + QPoint(0, newBs.height() / 2 - 5));
    EXPECT_GT(c.red(), 200);
    EXPECT_GT(c.green(), 200);
    click(Ctl::Bs);
    clickAt(QPoint(4, 500));
    EXPECT_TRUE(waitWire("show bios").contains("show bios"));
}

// In a narrow window the drawing area reaches under the port box: the box still takes
// the press that unlocks it, and the port opens from there.
TEST_F(Layout, NarrowWindowPortBoxStillTakesThePress)
{
    start();
    x->resize(win, QSize(360, 420));
    ASSERT_TRUE(waitFor([&] { return x->geometry(win).width() == 360; }));
    settled();
    // The press lands where the drawing area lies under the port box.
    ASSERT_TRUE(rect(Ctl::Label1).contains(centre(Ctl::Text1)));
    openPort();
}

// Every caption fits inside its button: the dark ink of the caption keeps clear of the
// button's 2-pixel border (a clipped caption runs right up to it).
TEST_F(Layout, CaptionsFitTheirButtons)
{
    start();
    const QImage img = settled();
    keep(img, QStringLiteral("buttons"));
    for (const Ctl c : {Ctl::Txt, Ctl::Bs, Ctl::Os, Ctl::Sda, Ctl::Mode}) {
        const QRect button = rect(c);
        QRect ink;
        const QRect area = button.adjusted(-3, -3, 3, 3).intersected(img.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int xx = area.left(); xx <= area.right(); ++xx) {
                const QColor p = img.pixelColor(xx, y);
                if (p.red() + p.green() + p.blue() < 250)
                    ink |= QRect(xx, y, 1, 1);
            }
        ASSERT_FALSE(ink.isEmpty()) << "no caption on control " << int(c);
        // Border 2 pixels, and a pixel of the button's rounding.
        EXPECT_TRUE(button.adjusted(3, 3, -3, -3).contains(ink))
            << "the caption of control " << int(c) << " runs into its button's edge: button "
            << button.x() << "," << button.y() << " " << button.width() << "x" << button.height()
            << ", ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
}

} // namespace
} // namespace bt::test
