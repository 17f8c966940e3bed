// The port box and typing, through the X server: opening COM1 as the README tells an
// operator, typed lines on both screens, Ctrl+F both ways and the "TXT" button, and the
// keys the handlers leave to the terminal view.

#include "RealWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

namespace bt::test
{
namespace
{

using PortBox = RealWindow;
using Screens = RealWindow;
using ViewKeys = RealWindow;
using TimeStamps = RealWindow;

// A plain picture of one colour (1024 x 640), kept beside this file: the JPEG encoder is not
// loaded into the test process, whose leak check at exit it upsets.
QByteArray jpeg(const char *name)
{
    QFile f(QStringLiteral(BENCHTERM_REALINPUT_DIR "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Share of the area's pixels that are close to the colour.
double shareOf(const QImage &img, const QRect &area, QColor colour)
{
    int n = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3) {
            const QColor c = img.pixelColor(x, y);
            ++all;
            n += std::abs(c.red() - colour.red()) < 40 &&
                 std::abs(c.green() - colour.green()) < 40 &&
                 std::abs(c.blue() - colour.blue()) < 40;
        }
    return all ? double(n) / all : 0;
}

const QColor kViewGreen(168, 221, 155);

// The port box holds "1" at start-up: the unlocking press selects it, so typing "1" opens
// COM1 (not COM11), and a typed line then reaches the device.
TEST_F(PortBox, PressTypeEnterAndBaudBoxOpenComOne)
{
    start();
    openPort(true);
    x->type(QStringLiteral("show ver"));
    x->key(QStringLiteral("Return"));
    EXPECT_TRUE(waitWire("show ver\r").contains("show ver\r"));
}

// A line typed on the picture screen and one typed in the terminal view (after Ctrl+F)
// both go out on Enter; Ctrl+F in the view returns to the picture screen with "/top.jpg"
// as the window's picture, and keys reach nobody until the window is clicked; the "TXT"
// button shows the view again.
TEST_F(Screens, TypedLinesCtrlFBothWaysAndTheTxtButton)
{
    writeFile(QStringLiteral("top.jpg"), jpeg("top-red.jpg"));
    start();
    openPort();
    const QRect view = rect(Ctl::View);

    x->type(QStringLiteral("abc"));
    x->key(QStringLiteral("Return"));
    EXPECT_TRUE(waitWire("abc\r").contains("abc\r"));

    // Ctrl+F: the green terminal view comes up and takes the keys.
    const QImage picture = settled();
    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    const QImage shown = waitChange(picture, view, view.width() * view.height() / 3);
    ASSERT_FALSE(shown.isNull()) << "Ctrl+F did not show the terminal view";
    EXPECT_GT(shareOf(shown, view, kViewGreen), 0.8);
    x->type(QStringLiteral("def"));
    x->key(QStringLiteral("Return"));
    EXPECT_TRUE(waitWire("def\r").contains("def\r"));

    // Ctrl+F in the view: back to the picture screen, the red picture over the window.
    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    const QImage back = waitChange(shown, view, view.width() * view.height() / 3);
    ASSERT_FALSE(back.isNull()) << "the view's Ctrl+F did not hide it";
    keep(back, QStringLiteral("top-picture"));
    EXPECT_GT(shareOf(back, view, QColor(200, 30, 30)), 0.8);
    x->type(QStringLiteral("zz"));
    x->key(QStringLiteral("Return"));
    EXPECT_FALSE(waitWire("zz", 1500).contains("zz")) << "keys reached the device before a click";

    // The "TXT" button shows the view again.
    click(Ctl::Txt);
    const QImage again = waitChange(back, view, view.width() * view.height() / 3);
    ASSERT_FALSE(again.isNull()) << "the TXT button did not show the view";
    EXPECT_GT(shareOf(again, view, kViewGreen), 0.8);
}

// The view's "/top.jpg" stays the window's picture when the drawing over it is wiped: a
// page change wipes the drawing, and the picture is still there.
TEST_F(Screens, TopPictureOutlivesAWipeOfTheDrawing)
{
    writeFile(QStringLiteral("top.jpg"), jpeg("top-blue.jpg"));
    start();
    openPort();
    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    const QRect view = rect(Ctl::View);
    ASSERT_TRUE(waitFor([&] { return shareOf(grab(), view, kViewGreen) > 0.8; }));
    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    ASSERT_TRUE(waitFor([&] { return shareOf(grab(), view, QColor(30, 30, 200)) > 0.8; }));

    // Two pages of text: the page printer wipes the drawing at each page change.
    QByteArray text;
    for (int i = 0; i < 45; ++i)
        text += "interface GigabitEthernet0/" + QByteArray::number(i) + "\r\n";
    device(text);
    ASSERT_TRUE(waitFor([&] { return readFile(QStringLiteral("110.txt")).contains("0/20"); }))
        << "no page reached the capture log";
    const QImage after = settled();
    keep(after, QStringLiteral("after-wipe"));
    EXPECT_GT(shareOf(after, view, QColor(30, 30, 200)), 0.5)
        << "the window's picture went with the wipe";
}

// Pixels in the area dark enough to be text (the pictures and the view are light).
int inked(const QImage &img, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() + c.green() + c.blue() < 200;
        }
    return n;
}

// Received text shows on the picture screen, then in the terminal view (its last line at
// the bottom); what the page printer drew under the view meanwhile shows when the view
// goes away.
TEST_F(Screens, StreamedTextShowsOnBothScreensAndUnderTheView)
{
    start();
    openPort();
    const QRect area = rect(Ctl::Label1);
    const int blank = inked(settled(), area);

    auto stream = [&](const QByteArray &word, int lines) {
        for (int i = 0; i < lines; ++i)
            device(word + " GigabitEthernet0/" + QByteArray::number(i) + "\r\n");
    };
    stream("interface", 12);
    ASSERT_TRUE(waitFor([&] { return inked(grab(), area) > blank + 1500; }))
        << "no text on the picture screen";
    keep(settled(), QStringLiteral("picture-screen"));

    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    ASSERT_TRUE(waitFor([&] { return shareOf(grab(), area, kViewGreen) > 0.8; }));
    // Two pages and more: the page printer wipes what it drew before the view came.
    stream("description", 60);
    device("LASTLINE\r\n");
    const QRect bottom(area.left(), area.top() + area.height() * 3 / 4, area.width(),
                       area.height() / 4);
    ASSERT_TRUE(waitFor([&] { return inked(grab(), bottom) > 1500; }))
        << "the view does not show the newest lines at its bottom";
    const QImage view = settled();
    keep(view, QStringLiteral("terminal-view"));
    EXPECT_GT(shareOf(view, area, kViewGreen), 0.6) << "the drawing shows through the view";

    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    ASSERT_FALSE(waitChange(view, area).isNull()) << "the view did not go away";
    const QImage back = settled();
    keep(back, QStringLiteral("picture-screen-again"));
    EXPECT_GT(inked(back, area), blank + 1500) << "the text drawn under the view is missing";
}

// Text at a USB serial adapter's pace (a packet of 62 characters every 5.4 ms: 115200 baud)
// in the terminal view: the view keeps up while it streams (an update about every 100 ms at
// most, so nothing shows later than that after it came), shows the last text within about
// 100 ms once the stream stops, and then holds all of it, from its first line to its last.
TEST_F(Screens, TheViewKeepsUpWithAUsbAdaptersPaceAndHoldsAllOfIt)
{
    start();
    openPort();
    click(Ctl::Txt);
    const QRect view = rect(Ctl::View);
    QByteArray text;
    for (int i = 0; text.size() < 3 * 11520; ++i)
        text += "usb " + QByteArray::number(1000 + i) + " interface GigabitEthernet0/" +
                QByteArray::number(i % 48) + " description uplink\r\n";
    text += "usb-end-of-stream";
    const QImage before = settled();

    // The adapter's packets on a schedule of their own; the times are the wall clock's (ms).
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> firstWrite{-1}, lastWrite{-1};
    std::thread adapter([&] {
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (qsizetype at = 0; at < text.size(); at += 62) {
            device(text.mid(at, 62));
            if (at == 0)
                firstWrite = clock.elapsed();
            next.tv_nsec += 5400000;
            if (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        lastWrite = clock.elapsed();
    });
    // When the view changed, grab by grab, until it has been still for a second after the
    // last packet.
    std::vector<qint64> changes;
    QImage last = before.copy(view);
    int grabs = 0;
    while (lastWrite < 0 || clock.elapsed() < lastWrite + 1000) {
        const QImage now = x->grab(win, view);
        ++grabs;
        const qint64 t = clock.elapsed();
        if (now != last)
            changes.push_back(t);
        last = now;
        if (clock.elapsed() > 30000)
            break;
    }
    adapter.join();
    ASSERT_FALSE(changes.empty()) << "the view showed nothing of the stream";
    std::vector<qint64> gaps;
    for (size_t i = 1; i < changes.size() && changes[i] <= lastWrite; ++i)
        gaps.push_back(changes[i] - changes[i - 1]);
    const qint64 first = changes.front() - firstWrite;
    const qint64 end = changes.back() - lastWrite;
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    const qint64 longest = gaps.empty() ? 0 : gaps.back();
    std::printf("USB pace: %d grabs in %lld ms; first text after %lld ms, updates every %lld ms "
                "(median, longest %lld ms), the last text after %lld ms\n",
                grabs, static_cast<long long>(clock.elapsed()), static_cast<long long>(first),
                static_cast<long long>(median), static_cast<long long>(longest),
                static_cast<long long>(end));
    // About 100 ms, with room for a shared machine: the receive path gathers for 40 ms
    // before it reads, and a grab of the window takes a few ms of its own.
    EXPECT_LE(first, 200) << "the first text came late";
    EXPECT_LE(median, 110) << "the view updates too seldom while text streams";
    EXPECT_LE(longest, 300) << "the view stood still while text streamed";
    EXPECT_LE(end, 200) << "the last text came late";
    keep(settled(), QStringLiteral("usb-pace-end"));

    // All of it: the first line at the view's top, the last at its bottom; each copied and
    // sent to the device (a right click pastes the selection, Enter sends it).
    x->key(QStringLiteral("Home"), {QStringLiteral("Control_L")});
    const QImage top = settled();
    x->drag(win, view.topLeft() + QPoint(3, 18), QPoint(view.right() - 40, view.top() + 18));
    ASSERT_FALSE(waitChange(top, view, 100).isNull()) << "the drag selected nothing";
    clickAt(view.center(), 3);
    x->key(QStringLiteral("Return"));
    EXPECT_TRUE(waitWire("\r").contains("usb 1000 interface GigabitEthernet0/0"))
        << "the stream's first line is not in the view";
    x->key(QStringLiteral("End"), {QStringLiteral("Control_L")});
    const QImage bottom = settled();
    // From the end of the last line (above the horizontal scroll bar) up over the lines
    // before it.
    x->drag(win, QPoint(view.right() - 40, view.bottom() - 50),
            QPoint(view.left() + 3, view.bottom() - 120));
    ASSERT_FALSE(waitChange(bottom, view, 100).isNull()) << "the drag selected nothing";
    clickAt(view.center(), 3);
    x->key(QStringLiteral("Return"));
    EXPECT_TRUE(waitWire("usb-end-of-stream").contains("usb-end-of-stream"))
        << "the stream's last line is not in the view";
}

// The status (at start-up: where the program folder is) shows in the line under the working
// area in both screens: never over what the switch printed on the picture screen, and in
// sight while the view shows.
TEST_F(Screens, TheStatusLineShowsUnderTheDrawingAndUnderTheView)
{
    start();
    const QRect area = rect(Ctl::Label1);
    const QRect status = rect(Ctl::Status);
    const QImage blank = settled();
    EXPECT_GT(inked(blank, status), 300) << "no status line under the drawing area";
    EXPECT_LT(inked(blank, area), 100) << "the status is drawn over the console's area";
    openPort();
    for (int i = 0; i < 8; ++i)
        device("console line " + QByteArray::number(i) + "\r\n");
    ASSERT_TRUE(waitFor([&] { return inked(grab(), area) > 1500; }));
    const QImage picture = settled();
    keep(picture, QStringLiteral("picture-status"));

    click(Ctl::Txt);
    ASSERT_TRUE(waitFor([&] { return shareOf(grab(), area, kViewGreen) > 0.8; }));
    const QImage view = settled();
    keep(view, QStringLiteral("view-status"));
    // The same text under the view (the band's background differs between the screens).
    EXPECT_GT(inked(view, status), 300) << "no status line under the view";
    EXPECT_LT(std::abs(inked(view, status) - inked(picture, status)), 100)
        << "the status line changed when the view came";
}

// Keys that no handler consumes move and scroll the terminal view: PageUp shows older
// text, End goes back; Up stays history recall.
TEST_F(ViewKeys, PageUpAndEndScrollTheView)
{
    start();
    openPort();
    click(Ctl::Txt);
    const QRect view = rect(Ctl::View);
    QByteArray text;
    for (int i = 0; i < 120; ++i)
        text += "line " + QByteArray::number(i) + " of the running configuration\r\n";
    device(text);
    const QImage bottom = settled();
    x->key(QStringLiteral("Page_Up"));
    const QImage up = waitChange(bottom, view, 500);
    ASSERT_FALSE(up.isNull()) << "PageUp did not scroll the view";
    x->key(QStringLiteral("End"), {QStringLiteral("Control_L")});
    const QImage end = waitChange(up, view, 500);
    ASSERT_FALSE(end.isNull()) << "Ctrl+End did not move the view";
    keep(end, QStringLiteral("end"));
}

// The time stamp of a received ":" carries the date and time in the locale's general
// format: no zone name.
TEST_F(TimeStamps, GeneralDateWithoutZoneUnderTwoLocales)
{
    struct Row {
        const char *lang;
        const char *pattern;
    };
    for (const Row r :
         {Row{"zh_CN.UTF-8", "\\r\\n\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d\\d:\\d\\d\\r\\n@_@"},
          Row{"en_US.UTF-8",
              "\\r\\n\\d{1,2}/\\d{1,2}/\\d{4} \\d{1,2}:\\d\\d:\\d\\d [AP]M\\r\\n@_@"}}) {
        SCOPED_TRACE(r.lang);
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            app.waitForFinished(10000);
            pty = std::make_unique<Pty>();
        }
        start({QStringLiteral("LANG=") + QString::fromLatin1(r.lang),
               QStringLiteral("LC_ALL=") + QString::fromLatin1(r.lang)});
        openPort();
        x->type(QStringLiteral("H")); // time stamps on
        QByteArray text = "Switch:";
        for (int i = 0; i < 45; ++i)
            text += "\r\nvlan " + QByteArray::number(i);
        device(text + "\r\n");
        ASSERT_TRUE(waitFor([&] { return readFile(QStringLiteral("110.txt")).contains("@_@"); }))
            << "no stamped page reached the capture log";
        const QString log = QString::fromUtf8(readFile(QStringLiteral("110.txt")));
        EXPECT_TRUE(log.contains(QRegularExpression(QString::fromLatin1(r.pattern))))
            << qPrintable(log.left(300));
        EXPECT_FALSE(log.contains(QStringLiteral("UTC"))) << qPrintable(log.left(300));
    }
}

} // namespace
} // namespace bt::test
