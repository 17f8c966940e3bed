// Renders the main window offscreen in its typical states, with a pseudo-terminal playing
// the switch, and writes one PNG per state into the folder given (default: the current one).
//
//   QT_QPA_PLATFORM=offscreen build/tools/screens/benchterm-screens /tmp/screens

#include "platform/TextCodec.h"
#include "support/Harness.h"
#include "support/Pty.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <cstdio>

using namespace bt;

namespace
{

void save(test::Harness &h, const QString &dir, const char *name)
{
    h.pump(150);
    const QString file = QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    h.window->grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(dir);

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
    QPlainTextEdit *view = h.window->richTextBox1();
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 2);
    c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    view->setTextCursor(c);
    save(h, dir, "4-terminal-view-selection");

    QTest::mouseClick(h.window->option2(), Qt::LeftButton);
    h.pump(100);
    save(h, dir, "5-machine-control");
    return 0;
}
