/*
 * Starts a private Xvfb server and drives it through Xlib and XTest as a test operator would. Xvfb
 * forks the server with -displayfd, so the child writes its display number on a pipe once it
 * accepts clients. The constructor waits up to 30 s for that line, and the destructor stops the
 * server, escalating from SIGTERM to SIGKILL. XInput holds one display connection as an opaque
 * pointer, and each action ends with XSync so the server has processed it before the call returns.
 * Presses share one release timer so that separate clicks never merge into a double click, and
 * grab() reads from the root window for differingPixels to compare.
 */
#include "support/XServer.h"

#include <QElapsedTimer>
#include <QThread>

// Xlib last: its macros (None, Status, Bool ...) would clash with the Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bt::test
{

namespace
{

// The header keeps the connection as void* so no Xlib type leaks into Qt or GoogleTest code; this
// is the only cast back.
Display *dpyOf(void *p)
{
    return static_cast<Display *>(p);
}

// Two presses closer than this in time are one double click for the program.
constexpr int kDoubleClickGapMs = 600;
// Shared by every XInput: release() starts it and press() reads it. It is invalid until the first
// release, so the first press never waits.
QElapsedTimer g_sinceRelease;

void sleepMs(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

// X errors (a window gone between listing and asking) are expected while windows come and go.
int ignoreErrors(Display *, XErrorEvent *)
{
    // With this handler installed, a failing request only makes its own call report failure, as
    // windows() and waitGone() check, instead of the default handler ending the test process.
    return 0;
}

} // namespace

// ---- Xvfb --------------------------------------------------------------------------------

Xvfb::Xvfb(int width, int height)
{
    // O_CLOEXEC keeps both pipe ends out of the exec'd server; only the descriptor 3 made in the
    // child should survive.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const QByteArray screen = QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24";
    const pid_t pid = fork();
    // In the child: if the write end already is 3, dup2 would do nothing and leave close-on-exec
    // set, so the flag is cleared instead; otherwise dup2 makes a fresh 3 without it.
    if (pid == 0) {
        // The display number is written to descriptor 3 once the server takes clients.
        if (fds[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(fds[1], 3);
        // If /dev/null cannot be opened, the server keeps the test's own output.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        // A process group of its own, so signals sent to the test's process group do not reach the
        // server.
        setpgid(0, 0);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.constData(), "-nolisten",
               "tcp", "-noreset", static_cast<char *>(nullptr));
        // Reached only when exec fails; _exit skips the atexit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // The parent drops its copy of the write end so read() sees end-of-file if the child exits
    // without writing.
    close(fds[1]);
    if (pid < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        close(fds[0]);
        return;
    }
    m_pid = pid;
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // The loop stops at a newline, after 30 s in all, or on end-of-file or a read error. The 500
    // ms poll timeout lets the time check run even when nothing arrives.
    while (!number.endsWith('\n') && t.elapsed() < 30000) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 500) <= 0)
            continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, n);
    }
    close(fds[0]);
    // m_pid stays set on this failure, so the destructor still stops and reaps the child.
    if (!number.endsWith('\n')) {
        m_error = QStringLiteral("Xvfb reported no display number (is it installed?)");
        return;
    }
    // For example, "99\n" becomes ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

Xvfb::~Xvfb()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // SIGTERM gets about 2 s (100 × 20 ms). Then SIGKILL and a blocking wait reap the child so
        // no zombie remains.
        for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            sleepMs(20);
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
}

// ---- XInput ------------------------------------------------------------------------------

XInput::XInput(const QString &display)
{
    // The handler is process-wide and is set before the first request that can fail.
    XSetErrorHandler(ignoreErrors);
    Display *d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return;
    int ev = 0, err = 0, major = 0, minor = 0;
    // Without XTest no input can be injected, so the connection is dropped and ok() stays false.
    if (!XTestQueryExtension(d, &ev, &err, &major, &minor)) {
        XCloseDisplay(d);
        return;
    }
    m_dpy = d;
}

XInput::~XInput()
{
    if (m_dpy)
        XCloseDisplay(dpyOf(m_dpy));
}

QString XInput::title(unsigned long window)
{
    Display *d = dpyOf(m_dpy);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString result;
    // The UTF-8 _NET_WM_NAME comes first, up to 4096 32-bit units. Otherwise WM_NAME is decoded in
    // the local encoding. The result is empty when neither is set.
    if (XGetWindowProperty(d, window, netName, 0, 4096, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == utf8) {
        result = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
    } else {
        char *name = nullptr;
        if (XFetchName(d, window, &name) && name) {
            result = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    // The property buffer is freed even when its type did not match.
    if (data)
        XFree(data);
    return result;
}

QRect XInput::geometry(unsigned long window)
{
    Display *d = dpyOf(m_dpy);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a))
        return {};
    int x = 0, y = 0;
    ::Window child = 0;
    // Attribute x and y are relative to the parent, so the origin is translated to root
    // coordinates. A vanished window gives an empty QRect.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::vector<TopWindow> XInput::windows()
{
    std::vector<TopWindow> out;
    Display *d = dpyOf(m_dpy);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // XQueryTree lists the root's children bottom of the stack first. Only viewable ones are kept.
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        out.push_back({children[i], title(children[i]), geometry(children[i])});
    }
    if (children)
        XFree(children);
    return out;
}

unsigned long XInput::waitWindow(const std::function<bool(const QString &)> &test, int ms)
{
    QElapsedTimer t;
    t.start();
    // do/while checks at least once even when ms is 0; polls every 25 ms and returns the first
    // match in stacking order.
    do {
        for (const TopWindow &w : windows())
            if (test(w.title))
                return w.id;
        sleepMs(25);
    } while (t.elapsed() < ms);
    return 0;
}

unsigned long XInput::waitWindowTitled(const QString &title, int ms)
{
    return waitWindow([&](const QString &t) { return t == title; }, ms);
}

bool XInput::waitGone(unsigned long window, int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        XWindowAttributes a{};
        // True once the window is unmapped or unviewable, or when the attribute request fails
        // because the window is gone.
        if (!XGetWindowAttributes(dpyOf(m_dpy), window, &a) || a.map_state != IsViewable)
            return true;
        sleepMs(25);
    } while (t.elapsed() < ms);
    return false;
}

void XInput::moveTo(unsigned long window, QPoint at)
{
    const QRect g = geometry(window);
    Display *d = dpyOf(m_dpy);
    // Screen -1 is the current screen. For a window at (100,50), the point (10,5) becomes root
    // (110,55).
    XTestFakeMotionEvent(d, -1, g.x() + at.x(), g.y() + at.y(), CurrentTime);
    XSync(d, False);
}

void XInput::press(int button)
{
    if (g_sinceRelease.isValid() && g_sinceRelease.elapsed() < kDoubleClickGapMs)
        sleepMs(int(kDoubleClickGapMs - g_sinceRelease.elapsed()));
    XTestFakeButtonEvent(dpyOf(m_dpy), unsigned(button), True, CurrentTime);
    XSync(dpyOf(m_dpy), False);
}

void XInput::release(int button)
{
    XTestFakeButtonEvent(dpyOf(m_dpy), unsigned(button), False, CurrentTime);
    XSync(dpyOf(m_dpy), False);
    g_sinceRelease.start();
}

void XInput::click(unsigned long window, QPoint at, int button)
{
    moveTo(window, at);
    sleepMs(30);
    press(button);
    sleepMs(30);
    release(button);
}

void XInput::doubleClick(unsigned long window, QPoint at)
{
    moveTo(window, at);
    sleepMs(30);
    press(1);
    Display *d = dpyOf(m_dpy);
    // The inner release and press bypass release()/press() so the gap check does not delay the
    // second press. They are 60 ms apart, well inside 600. The final release(1) restarts the
    // timer.
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    sleepMs(60);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    sleepMs(30);
    release(1);
}

void XInput::drag(unsigned long window, QPoint from, QPoint to)
{
    moveTo(window, from);
    sleepMs(30);
    press(1);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        sleepMs(15);
        // With 12 steps from (0,0) to (120,60), step i reaches (10i,5i), ending exactly at the
        // target.
        moveTo(window, from + (to - from) * i / steps);
    }
    sleepMs(30);
    release(1);
}

void XInput::wheel(unsigned long window, QPoint at, int notches)
{
    moveTo(window, at);
    Display *d = dpyOf(m_dpy);
    // X buttons 4 and 5 are wheel up and down; each notch is one press and release pair.
    const unsigned button = notches > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
        XSync(d, False);
        sleepMs(20);
    }
}

unsigned XInput::keycodeOf(const QString &keysym, bool *needsShift)
{
    Display *d = dpyOf(m_dpy);
    KeySym sym = XStringToKeysym(keysym.toLatin1().constData());
    if (sym == NoSymbol && keysym.size() == 1)
        sym = KeySym(keysym.at(0).unicode()); // Latin-1 key symbols are their character codes
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (needsShift)
        *needsShift = code != 0 && XkbKeycodeToKeysym(d, code, 0, 0) != sym &&
                      XkbKeycodeToKeysym(d, code, 0, 1) == sym;
    return code;
}

void XInput::keyDown(const QString &keysym)
{
    XTestFakeKeyEvent(dpyOf(m_dpy), keycodeOf(keysym), True, CurrentTime);
    XSync(dpyOf(m_dpy), False);
}

void XInput::keyUp(const QString &keysym)
{
    XTestFakeKeyEvent(dpyOf(m_dpy), keycodeOf(keysym), False, CurrentTime);
    XSync(dpyOf(m_dpy), False);
}

void XInput::key(const QString &keysym, const QStringList &modifiers)
{
    for (const QString &m : modifiers)
        keyDown(m);
    keyDown(keysym);
    sleepMs(15);
    keyUp(keysym);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        keyUp(*it);
    sleepMs(15);
}

void XInput::type(const QString &text)
{
    for (const QChar c : text) {
        const QString sym = c == u' ' ? QStringLiteral("space") : QString(c);
        bool shift = false;
        // Only the shift flag is used here; key() looks the code up again for each press and
        // release.
        keycodeOf(sym, &shift);
        key(sym, shift ? QStringList{QStringLiteral("Shift_L")} : QStringList{});
    }
}

void XInput::focus(unsigned long window)
{
    Display *d = dpyOf(m_dpy);
    XRaiseWindow(d, window);
    // RevertToPointerRoot decides where focus goes if this window disappears.
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    sleepMs(50);
}

void XInput::resize(unsigned long window, QSize size)
{
    Display *d = dpyOf(m_dpy);
    XResizeWindow(d, window, unsigned(size.width()), unsigned(size.height()));
    XSync(d, False);
}

void XInput::close(unsigned long window)
{
    Display *d = dpyOf(m_dpy);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // Format 32 and the atom in l[0] make this a WM_PROTOCOLS message. It is sent with no event
    // mask, so it goes to the window's owner.
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
}

QImage XInput::grab(unsigned long window, const QRect &area)
{
    Display *d = dpyOf(m_dpy);
    QRect g = geometry(window);
    if (!area.isNull())
        g = area.translated(g.topLeft()).intersected(g);
    if (g.isEmpty())
        return {};
    // From the root: what the screen shows there, other windows over it included.
    XImage *img = XGetImage(d, DefaultRootWindow(d), g.x(), g.y(), unsigned(g.width()),
                            unsigned(g.height()), AllPlanes, ZPixmap);
    if (!img)
        return {};
    QImage out(g.width(), g.height(), QImage::Format_RGB32);
    // A 32-bit image in the usual byte order is copied a line at a time.
    const bool plain = img->bits_per_pixel == 32 && img->byte_order == LSBFirst &&
                       img->red_mask == 0xff0000 && img->green_mask == 0xff00 &&
                       img->blue_mask == 0xff;
    for (int y = 0; y < g.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        if (plain) {
            const auto *from =
                reinterpret_cast<const quint32 *>(img->data + y * img->bytes_per_line);
            for (int x = 0; x < g.width(); ++x)
                line[x] = 0xff000000u | from[x];
            continue;
        }
        for (int x = 0; x < g.width(); ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            line[x] = qRgb(int((p & img->red_mask) >> 16), int((p & img->green_mask) >> 8),
                           int(p & img->blue_mask));
        }
    }
    XDestroyImage(img);
    return out;
}

void XInput::sync()
{
    XSync(dpyOf(m_dpy), False);
}

int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    // Bottom and right are inclusive in the loops. Alpha is masked off, so only colour differences
    // count.
    const QRect r = area.isNull() ? a.rect() : area.intersected(a.rect());
    const QImage ca = a.convertToFormat(QImage::Format_RGB32);
    const QImage cb = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(ca.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(cb.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            n += (la[x] & 0xffffff) != (lb[x] & 0xffffff);
    }
    return n;
}

} // namespace bt::test
