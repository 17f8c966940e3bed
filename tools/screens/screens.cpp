// Renders the main window offscreen in its typical states, with a pseudo-terminal playing
// the switch, and writes one PNG per state into the folder given (default: the current one).
//
//   QT_QPA_PLATFORM=offscreen build/tools/screens/benchterm-screens /tmp/screens
//   build/tools/screens/benchterm-screens --guide build/guide/images
//
// With --guide it writes the pictures of the operator's guide instead: the same real window,
// driven through the same course as an operator drives it, with the controls the guide talks
// about marked and named on the picture. The build makes them anew whenever the program
// changes, so the guide never shows a window the program no longer draws. Every picture the
// guide shows is named in kGuidePictures; the guide's test checks the two agree.

#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "support/Harness.h"
#include "support/Pty.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace bt;

namespace
{

// The pictures of the guide, in the order the guide shows them.
const char *const kGuidePictures[] = {"window", "terminal-view", "mac-list-loaded", "mac-written"};

bool writeImage(const QImage &image, const QString &dir, const char *name)
{
    const QString file = QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!image.save(file)) {
        std::fprintf(stderr, "benchterm-screens: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

void save(test::Harness &h, const QString &dir, const char *name)
{
    h.pump(150);
    writeImage(h.window->grab().toImage(), dir, name);
}

// One marked control: its rectangle on the window and what the guide calls it.
struct Mark {
    QRect rect;
    QString label;
    enum class Side { Left, Right, Below, Above } side = Side::Left;
};

QRect on(const test::Harness &h, const QWidget *w)
{
    return QRect(w->mapTo(h.window.get(), QPoint(0, 0)), w->size());
}

// Draws each mark as a red frame with a numbered label beside it.
QImage annotated(const QImage &shot, const std::vector<Mark> &marks)
{
    QImage image = shot.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    const QColor red(200, 20, 20);
    int n = 0;
    for (const Mark &m : marks) {
        ++n;
        p.setPen(QPen(red, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(m.rect).adjusted(-3, -3, 3, 3), 4, 4);
        const QString text = QStringLiteral("%1 %2").arg(n).arg(m.label);
        const QSize size = p.fontMetrics().size(0, text) + QSize(12, 6);
        QRect box(QPoint(0, 0), size);
        switch (m.side) {
        case Mark::Side::Left:
            box.moveCenter(m.rect.center());
            box.moveRight(m.rect.left() - 10);
            break;
        case Mark::Side::Right:
            box.moveCenter(m.rect.center());
            box.moveLeft(m.rect.right() + 10);
            break;
        case Mark::Side::Below:
            box.moveTopLeft(QPoint(m.rect.left() + 12, m.rect.bottom() + 8));
            break;
        case Mark::Side::Above:
            box.moveBottomLeft(QPoint(m.rect.left() + 12, m.rect.top() - 8));
            break;
        }
        box.moveLeft(std::clamp(box.left(), 2, image.width() - box.width() - 2));
        box.moveTop(std::clamp(box.top(), 2, image.height() - box.height() - 2));
        p.setPen(QPen(red, 2));
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRoundedRect(box, 5, 5);
        p.setPen(red);
        p.drawText(box, Qt::AlignCenter, text);
    }
    return image;
}

// Everything the switch prints, in the console's own code page.
void device(test::Pty &pty, test::Harness &h, const QString &text, int ms = 300)
{
    pty.write(encodeGb18030(text));
    h.pump(ms);
}

int guidePictures(const QString &dir)
{
    test::Pty pty;
    if (!pty.ok()) {
        std::fprintf(stderr, "benchterm-screens: no pseudo-terminal\n");
        return 1;
    }
    qputenv("BENCHTERM_COM1", pty.devicePath().toLocal8Bit());
    test::Harness h;
    MainWindow &w = *h.window;
    // What start-up says when the program keeps its files in the operator's home folder.
    ProgramFolder folder;
    folder.path = QStringLiteral("/home/operator/benchterm");
    folder.source = ProgramFolder::Source::Home;
    w.form().session().ui.Label1.setCaption(programFolderNote(folder));

    // The window: the port opened from the port box, the switch's text on the picture screen.
    h.openPort(1, {Answer::Yes});
    device(pty, h,
           QStringLiteral("\r\nSwitch boot loader, release 2.07\r\nSerial number: SN2405000101\r\n"
                          "Switch#show version\r\nSwitch software, Version 5.1.8\r\n"
                          "Switch#"));
    QTest::keyClicks(w.text1(), QStringLiteral("sh"));
    h.pump(200);
    const QRect label1 = on(h, w.label1());
    const QRect drawing(label1.left(), label1.top() + 40, 560, 180);
    bool ok = writeImage(
        annotated(w.grab().toImage(),
                  {{on(h, w.option1(3)), QStringLiteral("TXT：打开终端视图")},
                   {on(h, w.text1()), QStringLiteral("串口号框：按一下，输入串口号，回车")},
                   {on(h, w.option1(0)), QStringLiteral("bs：载入 BIOS.txt")},
                   {on(h, w.option1(1)), QStringLiteral("os：载入 OS.txt")},
                   {on(h, w.option1(2)), QStringLiteral("sda：选一个脚本文件")},
                   {on(h, w.option2()), QStringLiteral("人/机：人工控制或机器控制")},
                   {drawing, QStringLiteral("画面屏：交换机的文字和键入的字"), Mark::Side::Below},
                   {on(h, w.statusLine()), QStringLiteral("状态栏"), Mark::Side::Above}}),
        dir, "window");

    // The terminal view, shown with the TXT button.
    QTest::mouseClick(w.option1(3), Qt::LeftButton);
    device(pty, h,
           QStringLiteral("\r\nSwitch#display interface brief\r\nGE0/0/1   up    up\r\n"
                          "GE0/0/2   down  down\r\nSwitch#"));
    const QRect view = on(h, w.richTextBox1());
    // The border's label goes above it, clear of the buttons and the status strip.
    const QRect border(view.right() + 4, view.top() + 20, 24, view.height() - 40);
    ok = writeImage(annotated(w.grab().toImage(),
                              {{view.adjusted(6, 6, -6, -6),
                                QStringLiteral("终端视图：拖选即复制，右键粘贴到当前行"),
                                Mark::Side::Above},
                               {border, QStringLiteral("Ctrl+F 回到画面屏后，点这里（文本区以外）"),
                                Mark::Side::Above}}),
                    dir, "terminal-view") &&
         ok;

    // Back to the picture screen, machine control, and Esc loads the MAC list.
    QTest::keyClick(w.richTextBox1(), Qt::Key_F, Qt::ControlModifier);
    h.pump(100);
    // A click on the window gives the keys back; its factory-reset question is cancelled.
    h.dialogs.answer(Answer::Cancel);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(4, w.rect().center().y()));
    h.pump(100);
    QFile list(h.path(QStringLiteral("/MACautro.txt")));
    if (list.open(QIODevice::WriteOnly)) {
        list.write(QStringLiteral("序列号\tMAC地址\t型号\t批次\r\n"
                                  "SN2405000101\t00-1A-2B-3C-4D-11\tS2924-24T\tA\r\n"
                                  "SN2405000102\t00-1A-2B-3C-4D-12\tS2924-24T\tA\r\n"
                                  "SN2405000103\t00-1A-2B-3C-4D-13\tS2924-24T\tA\r\n")
                       .toUtf8());
        list.close();
    }
    QTest::mouseClick(w.option2(), Qt::LeftButton);
    h.pump(100);
    w.activateWindow();
    (void)QTest::qWaitForWindowActive(&w);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape);
    h.pump(300);
    if (!w.form().session().mac.ctrlc) {
        std::fprintf(stderr, "benchterm-screens: Esc did not start MAC programming (%s; %s)\n",
                     w.form().session().mode.KeyPreview ? "key preview on" : "key preview off",
                     qPrintable(w.form().session().ui.Label1.caption()));
        std::fprintf(stderr, "%s\n", h.journal.dump().c_str());
        return 1;
    }
    ok = writeImage(annotated(w.grab().toImage(),
                              {{on(h, w.richTextBox3()).adjusted(6, 6, -6, -6),
                                QStringLiteral("找到的地址行（双击关闭）"), Mark::Side::Below},
                               {on(h, w.option2()), QStringLiteral("机：机器控制")},
                               {on(h, w.statusLine()), QStringLiteral("状态栏：还有几行要写入"),
                                Mark::Side::Above}}),
                    dir, "mac-list-loaded") &&
         ok;

    // The first switch boots, takes the address of line 2 and shows it.
    QTest::mouseDClick(w.richTextBox3()->viewport(), Qt::LeftButton);
    h.pump(100);
    device(pty, h,
           QStringLiteral("\r\nSwitch boot loader, release 2.07\r\nSerial number: SN2405000101\r\n"
                          "BIOS BOOTING[Ctrl+B Enter BIOS]..."),
           400);
    pty.readFor(2000, QByteArrayLiteral("\x02"));
    device(pty, h, QStringLiteral("\r\n\r\n[Boot]: "), 400);
    const QByteArray command = pty.readFor(3000, QByteArrayLiteral("\r\n"));
    device(pty, h,
           QString::fromLatin1(command) + QStringLiteral("MAC address: 00:1a:2b:3c:4d:11\r\n"),
           600);
    if (!QFile::exists(h.path(QStringLiteral("/macnamac.txt")))) {
        std::fprintf(stderr, "benchterm-screens: the switch was not recorded (%s)\n",
                     qPrintable(w.form().session().ui.Label1.caption()));
        return 1;
    }
    ok = writeImage(annotated(w.grab().toImage(),
                              {{on(h, w.statusLine()),
                                QStringLiteral("写好一台：MACautro.txt 的行号、地址、序列号"),
                                Mark::Side::Above}}),
                    dir, "mac-written") &&
         ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool guide = args.removeAll(QStringLiteral("--guide")) > 0;
    if (args.contains(QStringLiteral("--list-guide"))) {
        for (const char *name : kGuidePictures)
            std::printf("%s.png\n", name);
        return 0;
    }
    const QString dir = args.isEmpty() ? QDir::currentPath() : args.first();
    QDir().mkpath(dir);
    if (guide)
        return guidePictures(dir);

    test::Pty pty;
    qputenv("BENCHTERM_COM1", pty.devicePath().toLocal8Bit());
    test::Harness h;
    save(h, dir, "1-start");

    h.openPort(1, {Answer::Yes});
    pty.write(encodeGb18030(
        QStringLiteral("\r\nSwitch boot loader, release 2.07\r\nSerial number: SN2405000101\r\n"
                       "Switch#show version\r\nSwitch software, Version 5.1.8\r\n交换机已就绪\r\n"
                       "Switch#")));
    h.pump(300);
    QTest::keyClicks(h.window->text1(), QStringLiteral("sh"));
    save(h, dir, "2-picture-screen");

    QTest::mouseClick(h.window->option1(3), Qt::LeftButton);
    pty.write(
        "\r\nSwitch#display interface brief\r\nGE0/0/1   up    up\r\nGE0/0/2   down  down\r\n");
    h.pump(300);
    save(h, dir, "3-terminal-view");

    // The operator drags over a line of the view: the selection shows.
    TextPane *view = h.window->richTextBox1();
    const QString shown = view->toPlainText();
    const qsizetype third = shown.indexOf(u'\n', shown.indexOf(u'\n') + 1) + 1;
    view->setSelection(third, shown.indexOf(u'\n', third));
    save(h, dir, "4-terminal-view-selection");

    QTest::mouseClick(h.window->option2(), Qt::LeftButton);
    h.pump(100);
    save(h, dir, "5-machine-control");
    return 0;
}
