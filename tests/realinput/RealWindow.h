#pragma once
// Fixture of the real-input tests: the real benchterm program under an Xvfb of its own, a
// pseudo-terminal as COM1 played by the test, and a scratch program folder. The test acts
// only through the X server (XInput) and checks what reaches the device (wire), the files
// of the folder and the screen (grabs). Every wait is for an event (a window, bytes, a
// file, pixels) with a generous limit, so a loaded machine only makes the suite slower.
//
// The program under test is the one built beside the tests; BENCHTERM_PROGRAM_UNDER_TEST
// names another build of it (to run the suite against an older program).

#include "support/Pty.h"
#include "support/XServer.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace bt::test
{

// Controls of the main window, placed by the program's layout rules.
// Status: the band under the working area where the status line shows Label1's caption.
enum class Ctl { Label1, View, Text1, Bs, Os, Sda, Txt, Mode, Status };

class RealWindow : public ::testing::Test
{
protected:
    static constexpr int kWaitMs = 20000; // generous: sanitizer builds on a loaded machine
    static const QString kCaption;        // the main window's caption after start-up

    void SetUp() override;
    void TearDown() override;

    // Starts the program (files are put into folder() first); extra environment entries
    // ("LANG=zh_CN.UTF-8") go to the program.
    void start(const QStringList &environment = {});
    QString path(const QString &name) const;
    void writeFile(const QString &name, const QByteArray &bytes);
    QByteArray readFile(const QString &name) const;

    // A control's rectangle in the window now (pixels, window coordinates).
    QRect rect(Ctl c);
    QPoint centre(Ctl c) { return rect(c).center(); }
    void click(Ctl c, int button = 1) { x->click(win, centre(c), button); }
    void clickAt(QPoint at, int button = 1) { x->click(win, at, button); }
    void focusMain() { x->focus(win); }

    // Opens COM1 as an operator does: a press on the port box, "1", Enter, and the answer
    // to the first baud box ("y": 9600). Checks that the port answers.
    void openPort(bool asTheReadmeSays = false);
    // Waits for a message box (a top-level window other than the main window) and
    // returns it; 0 when none came.
    unsigned long waitBox(const QString &title, int ms = kWaitMs);
    // Answers a box with a key (its mnemonic, Return or Escape) and gives the keyboard
    // back to the main window.
    void answerBox(unsigned long box, const QString &keysym);

    // Esc on the picture screen (MAC programming on or off in machine control).
    void esc()
    {
        focusMain();
        x->key(QStringLiteral("Escape"));
        settled();
    }
    // A switch boots to its boot loader (the terminal breaks in with Ctrl+B) and takes the MAC
    // command of the address; what the device received is returned.
    QByteArray switchTakes(const QByteArray &address)
    {
        wire();
        device(kBanner);
        waitWire("\x02");
        device(kPrompt);
        return waitWire("m " + address);
    }
    static inline const QByteArray kBanner = "BIOS BOOTING[Ctrl+B Enter BIOS]...\r\n";
    static inline const QByteArray kPrompt = "\r\n[Boot]: ";

    // What the device received since the last take.
    QByteArray wire();
    // Waits until the device has received `needle` (in what arrived since the last take);
    // returns all that arrived.
    QByteArray waitWire(const QByteArray &needle, int ms = kWaitMs);
    // The device prints text.
    void device(const QByteArray &bytes) { pty->write(bytes); }

    // Waits for a condition, polling the X server and the pty meanwhile.
    bool waitFor(const std::function<bool()> &condition, int ms = kWaitMs);
    QImage grab() { return x->grab(win); }
    // Waits until the window's pixels (in the area) differ from `before` by more than
    // `pixels`, then returns the grab; a null image on timeout.
    QImage waitChange(const QImage &before, const QRect &area = {}, int pixels = 200,
                      int ms = kWaitMs);
    // Waits until the screen stops changing (two grabs alike), and returns it.
    QImage settled(int ms = kWaitMs);
    // Keeps a grab beside the test results (build/realinput-screens/<test>-<name>.png).
    void keep(const QImage &image, const QString &name);

    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<XInput> x;
    std::unique_ptr<Pty> pty;
    QTemporaryDir folder;
    QProcess app;
    unsigned long win = 0;
    QByteArray m_wire;
};

} // namespace bt::test
