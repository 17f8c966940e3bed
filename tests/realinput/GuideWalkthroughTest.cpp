// The operator's guide, followed step by step through the X server as a newcomer follows it:
// the program folder started from the package's samples, the port opened from the port box,
// both screens with their keys and mouse (a typed line shows when the switch echoes it, drag
// and right click paste into the line, the view's Ctrl+F and the click on the window's
// border that gives the keys back), the page-back viewer, the MAC course and a new list.
// Each step checks what the guide says the operator will see or get: the wire, the files, the
// screen. When the guide changes a step, this test changes with it.

#include "RealWindow.h"

#include <QDir>
#include <QFile>

namespace bt::test
{
namespace
{

using GuideWalkthrough = RealWindow;

// "cp /usr/share/benchterm/samples/* ~/benchterm/": the package's samples, from the source.
QByteArray sample(const QString &name)
{
    QFile f(QStringLiteral(BENCHTERM_SAMPLES_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A list made from the sample, as the guide's example: the header, then one switch a line.
QByteArray listFrom(int first, int rows)
{
    QByteArray out = sample(QStringLiteral("MACautro.txt"));
    for (int i = first; i < first + rows; ++i)
        out += QStringLiteral("SN24050%1\t00-1A-2B-3C-4D-%2\tS2924-24T\tA\r\n")
                   .arg(i, 5, 10, QChar(u'0'))
                   .arg(i, 2, 16, QChar(u'0'))
                   .toUpper()
                   .toLatin1();
    return out;
}

QByteArray addressOf(int i)
{
    return QStringLiteral("00-1a-2b-3c-4d-%1").arg(i, 2, 16, QChar(u'0')).toLatin1();
}

// Pixels that differ between two grabs inside an area.
int changed(const QImage &a, const QImage &b, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// 打开串口, 两个画面, 终端视图: the keys and the mouse on both screens.
TEST_F(GuideWalkthrough, OpenThePortAndWorkOnBothScreens)
{
    for (const QString &name : {QStringLiteral("BIOS.txt"), QStringLiteral("OS.txt"),
                                QStringLiteral("test.txt"), QStringLiteral("erase.txt")})
        writeFile(name, sample(name));
    start();
    // "在串口号框上按一下鼠标，输入串口号…按回车…点“是”".
    openPort(true);

    // 画面屏: the typed line goes out at Enter.
    x->type(QStringLiteral("show version"));
    x->key(QStringLiteral("Return"));
    EXPECT_TRUE(waitWire("show version\r").contains("show version\r"));
    device("\r\nSwitch software, Version 5.1.8\r\nSwitch#");

    // TXT opens the terminal view and goes away.
    const QRect txt = rect(Ctl::Txt);
    const QImage picture = settled();
    click(Ctl::Txt);
    const QImage view = waitChange(picture, rect(Ctl::View), 500);
    ASSERT_FALSE(view.isNull()) << "TXT showed no terminal view";
    keep(view, QStringLiteral("terminal-view"));
    EXPECT_GT(changed(picture, view, txt), txt.width() * txt.height() / 4) << "TXT is still there";

    // A typed line shows when Enter sends it and the switch echoes it.
    const QImage before = settled();
    x->type(QStringLiteral("display clock"));
    const QImage typed = settled();
    EXPECT_LT(changed(before, typed, rect(Ctl::View)), 60) << "the view showed the typing";
    x->key(QStringLiteral("Return"));
    EXPECT_TRUE(waitWire("display clock\r").contains("display clock\r"));
    device("display clock\r\n12:00:00 UTC Sun Dec 13 2026\r\nSwitch#");
    EXPECT_FALSE(waitChange(typed, rect(Ctl::View), 200).isNull()) << "the echo did not show";

    // "cls" clears the view; then drag copies a line, a right click pastes it into the line
    // being typed, Enter sends it.
    x->type(QStringLiteral("cls"));
    x->key(QStringLiteral("Return"));
    waitWire("cls\r");
    const QImage cleared = waitChange(typed, rect(Ctl::View), 200);
    ASSERT_FALSE(cleared.isNull()) << "cls did not clear the view";
    device("interface GE0/0/7-PASTE\r\nSwitch#");
    const QRect area = rect(Ctl::View);
    ASSERT_FALSE(waitChange(cleared, area, 100).isNull()) << "the switch's line did not show";
    const QImage shown = settled();
    x->drag(win, area.topLeft() + QPoint(3, 18), QPoint(area.right() - 40, area.top() + 18));
    ASSERT_FALSE(waitChange(shown, area, 100).isNull()) << "the drag selected nothing";
    clickAt(area.center(), 3);
    x->key(QStringLiteral("Return"));
    const QByteArray pasted = waitWire("PASTE");
    EXPECT_TRUE(pasted.contains("interface GE0/0/7-PASTE")) << pasted.constData();

    // Ctrl+F goes back to the picture screen; the keys reach nobody until a click on the
    // window's border, outside the text area, which asks the factory-reset question.
    x->key(QStringLiteral("f"), {QStringLiteral("Control_L")});
    settled();
    wire();
    x->type(QStringLiteral("lost"));
    x->key(QStringLiteral("Return"));
    EXPECT_FALSE(waitWire("lost", 1500).contains("lost")) << "keys went out before the click";
    const QRect drawing = rect(Ctl::View);
    clickAt(QPoint(drawing.right() + (rect(Ctl::Bs).left() - drawing.right()) / 2,
                   drawing.center().y()));
    const unsigned long box = waitBox(QStringLiteral("Orvella@串口通信"));
    ASSERT_NE(box, 0u) << "the click on the border asked nothing";
    keep(x->grab(box), QStringLiteral("factory-reset-question"));
    answerBox(box, QStringLiteral("Return"));
    EXPECT_FALSE(waitWire("erase", 1500).contains("erase")) << "Enter wiped the switch";
    x->type(QStringLiteral("back"));
    x->key(QStringLiteral("Return"));
    EXPECT_TRUE(waitWire("back\r").contains("back\r")) << "the keys did not come back";
}

// 往回翻看记录: Ctrl+left click pages back, Ctrl+middle click shows the newest page again.
TEST_F(GuideWalkthrough, PageBackThroughTheLog)
{
    start();
    openPort(true);
    QByteArray text;
    for (int i = 0; i < 90; ++i)
        text += "log line " + QByteArray::number(1000 + i) + "\r\n";
    device(text);
    ASSERT_TRUE(waitFor([&] { return readFile(QStringLiteral("110.txt")).contains("line 1040"); }));
    const QRect label = rect(Ctl::Label1);
    const auto ctrlClick = [&](int button) {
        x->keyDown(QStringLiteral("Control_L"));
        clickAt(label.center(), button);
        x->keyUp(QStringLiteral("Control_L"));
    };
    // The first Ctrl+left click shows the log's last page, each further one the page before.
    const QImage live = settled();
    ctrlClick(1);
    const QImage last = waitChange(live, label, 300);
    ASSERT_FALSE(last.isNull()) << "Ctrl+click showed no page of the log";
    ctrlClick(1);
    const QImage earlier = waitChange(last, label, 300);
    ASSERT_FALSE(earlier.isNull()) << "a second Ctrl+click showed no earlier page";
    keep(earlier, QStringLiteral("page-back"));
    // Ctrl+middle click: the newest page again.
    ctrlClick(2);
    EXPECT_FALSE(waitChange(earlier, label, 300).isNull()) << "Ctrl+middle showed nothing new";
}

// MAC导入流程 and 开始一个新的列表, on the sample's header.
TEST_F(GuideWalkthrough, MacCourseThenANewList)
{
    writeFile(QStringLiteral("MACautro.txt"), listFrom(101, 2));
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    start();
    openPort(true);
    // "在“人”上松开鼠标，变成“机”", then Esc on the picture screen.
    click(Ctl::Mode);
    settled();
    focusMain();
    const QImage off = settled();
    x->key(QStringLiteral("Escape"));
    const QImage on = waitChange(off, rect(Ctl::Status), 100);
    ASSERT_FALSE(on.isNull()) << "Esc said nothing in the status strip";
    keep(on, QStringLiteral("mac-started"));
    EXPECT_TRUE(readFile(QStringLiteral("betweenp.txt")).contains("sn2405000101"));

    // Two switches: Ctrl+B at the banner, the MAC command at the prompt, confirmed by the
    // address after the echo.
    for (int i : {101, 102}) {
        const QByteArray command = "m " + addressOf(i);
        ASSERT_TRUE(switchTakes(addressOf(i)).contains(command)) << i;
        device(command + "\r\nMAC address: 00:1a:2b:3c:4d:" +
               QByteArray::number(i, 16).rightJustified(2, '0') + "\r\n");
        ASSERT_TRUE(waitFor([&] {
            return readFile(QStringLiteral("macna.txt")) == QByteArray::number(i - 100) + "\r\n";
        })) << readFile(QStringLiteral("macna.txt")).constData();
    }
    // The list is done: "请注意：MAC升级完毕…".
    const unsigned long done = waitBox(QStringLiteral("串口通信"));
    ASSERT_NE(done, 0u) << "the end of the list was not told";
    answerBox(done, QStringLiteral("Return"));
    EXPECT_EQ(readFile(QStringLiteral("macnamac.txt")),
              "sn2405000101\t" + addressOf(101) + "\r\nsn2405000102\t" + addressOf(102) + "\r\n");
    EXPECT_TRUE(QDir(path(QStringLiteral("logs"))).entryList(QDir::Files).size() >= 2);

    // 开始一个新的列表: the new list saved as MACautro.txt, macna.txt set to 0, Esc, OK.
    writeFile(QStringLiteral("MACautro.txt"), listFrom(201, 2));
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    focusMain();
    x->key(QStringLiteral("Escape"));
    const unsigned long asked = waitBox(QStringLiteral("串口通信"));
    ASSERT_NE(asked, 0u) << "the new list was not named";
    keep(x->grab(asked), QStringLiteral("new-list"));
    answerBox(asked, QStringLiteral("Return"));
    const QByteArray sent = switchTakes(addressOf(201));
    EXPECT_TRUE(sent.contains("m " + addressOf(201))) << sent.constData();
    EXPECT_FALSE(sent.contains(addressOf(101)));
}

} // namespace
} // namespace bt::test
