#pragma once
// The operator's side of a real-input test: an X server of the test's own (Xvfb on a free
// display) and a client connection that acts only through it, as a person would: pointer
// moves, presses, drags, wheel notches and key presses injected with the XTest extension,
// window resizes by the window's geometry, and grabs of what the screen shows.
//
// Xlib stays inside XServer.cpp (its macros clash with Qt and GoogleTest); windows are
// named by their X ids.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bt::test
{

// An Xvfb on the first free display number. Ready when constructed (it reports its
// display number once it accepts clients).
class Xvfb
{
public:
    explicit Xvfb(int width = 1280, int height = 800);
    ~Xvfb();
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    bool ok() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }
    int pid() const { return m_pid; }
    // Why it could not start.
    QString error() const { return m_error; }

private:
    int m_pid = -1;
    QString m_display;
    QString m_error;
};

struct TopWindow {
    unsigned long id = 0;
    QString title;
    QRect rect; // root coordinates
};

class XInput
{
public:
    explicit XInput(const QString &display);
    ~XInput();
    XInput(const XInput &) = delete;
    XInput &operator=(const XInput &) = delete;

    bool ok() const { return m_dpy != nullptr; }

    // The mapped top-level windows, oldest first, with their titles (UTF-8).
    std::vector<TopWindow> windows();
    // Waits for a mapped top-level window whose title satisfies the test; 0 on timeout.
    unsigned long waitWindow(const std::function<bool(const QString &)> &title, int ms);
    unsigned long waitWindowTitled(const QString &title, int ms);
    // Waits until the window is no longer mapped.
    bool waitGone(unsigned long window, int ms);
    QRect geometry(unsigned long window);
    QString title(unsigned long window);

    // Pointer, in the window's own pixel coordinates.
    void moveTo(unsigned long window, QPoint at);
    void press(int button);
    void release(int button);
    void click(unsigned long window, QPoint at, int button = 1);
    void doubleClick(unsigned long window, QPoint at);
    // Press at one point, move there in steps, release.
    void drag(unsigned long window, QPoint from, QPoint to);
    // Wheel notches: positive scrolls down, negative up.
    void wheel(unsigned long window, QPoint at, int notches);

    // Key presses by key symbol names ("Return", "F", "Page_Up", "Control_L"): the
    // modifiers go down first and come up last.
    void key(const QString &keysym, const QStringList &modifiers = {});
    void keyDown(const QString &keysym);
    void keyUp(const QString &keysym);
    // Types plain ASCII text key by key (Shift where the character needs it).
    void type(const QString &text);

    // Gives the window the keyboard (there is no window manager to do it).
    void focus(unsigned long window);
    // Resizes the window as a window manager would (its geometry).
    void resize(unsigned long window, QSize size);
    // Asks the window to close, as a window manager does when its close button is clicked
    // (WM_DELETE_WINDOW); the program may refuse.
    void close(unsigned long window);
    // What the screen shows of the window now; of a part of it when an area (window
    // coordinates) is given.
    QImage grab(unsigned long window, const QRect &area = QRect());
    // Sends everything queued to the server and waits until it was processed.
    void sync();

private:
    unsigned keycodeOf(const QString &keysym, bool *needsShift = nullptr);

    void *m_dpy = nullptr;
};

// Pixels that differ between two images of the same size (all of them when the sizes
// differ), inside the area when one is given.
int differingPixels(const QImage &a, const QImage &b, const QRect &area = QRect());

} // namespace bt::test
