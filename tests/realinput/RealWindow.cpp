/*
 * Shared fixture for the real-input tests. SetUp brings up an Xvfb display, an XTest connection to
 * it, a pty and a temporary folder; start then launches the program with the display, folder and
 * pty path in its environment and waits for its main window. Controls are found by recomputing the
 * program's layout from the window's current size, boxes by their titles. Bytes the program writes
 * to the pty collect in m_wire during every wait, and wire() hands them out and empties it.
 * TearDown reports on failure, stops the program, and drops the X connection before the server.
 */
#include "RealWindow.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <cmath>

namespace bt::test
{

// start finds the main window by this exact title, and waitBox never returns a window that has it.
const QString RealWindow::kCaption = QStringLiteral("Orvella  @ 串口通信  ");

namespace
{

QString programUnderTest()
{
    // A non-empty BENCHTERM_PROGRAM_UNDER_TEST runs that program in place of the built-in path.
    const QByteArray other = qgetenv("BENCHTERM_PROGRAM_UNDER_TEST");
    return other.isEmpty() ? QStringLiteral(BENCHTERM_PROGRAM) : QString::fromLocal8Bit(other);
}

// Design sizes of the right-hand column, twips.
constexpr double kButtonWidth = 612;
constexpr double kButtonHeight = 492;
// 1440 twips per inch divided by 96 pixels per inch.
constexpr double kTwipsPerPixel = 15; // 96 DPI

// Each value is rounded on its own: a 612-twip button width gives 40.8, so 41 pixels, and a
// 492-twip height gives 33.
QRect toPixels(double left, double top, double width, double height)
{
    return QRect(int(std::lround(left / kTwipsPerPixel)), int(std::lround(top / kTwipsPerPixel)),
                 int(std::lround(width / kTwipsPerPixel)),
                 int(std::lround(height / kTwipsPerPixel)));
}

} // namespace

void RealWindow::SetUp()
{
    // A failed assertion ends SetUp early, gtest skips the test body, and TearDown still runs.
    xvfb = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb->ok()) << qPrintable(xvfb->error());
    x = std::make_unique<XInput>(xvfb->display());
    ASSERT_TRUE(x->ok()) << "no XTest on " << qPrintable(xvfb->display());
    pty = std::make_unique<Pty>();
    ASSERT_TRUE(pty->ok());
    ASSERT_TRUE(folder.isValid());
}

void RealWindow::TearDown()
{
    // Before the program is stopped: a screenshot, its merged output, and the pty bytes that no
    // wire() call has taken yet.
    if (HasFailure()) {
        if (win)
            keep(grab(), QStringLiteral("at-failure"));
        std::fprintf(stderr, "program output:\n%s\n", app.readAll().constData());
        std::fprintf(stderr, "device received since the last take:\n%s\n",
                     m_wire.toHex(' ').constData());
    }
    // Terminate first; kill only if it has not ended within 5 s.
    if (app.state() != QProcess::NotRunning) {
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
    // The input connection goes before the X server it is connected to.
    x.reset();
    xvfb.reset();
}

void RealWindow::start(const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these, an inherited platform setting or Wayland session could keep the program's
    // windows off the test's X display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), xvfb->display());
    env.insert(QStringLiteral("BENCHTERM_DIR"), folder.path());
    env.insert(QStringLiteral("BENCHTERM_COM1"), pty->devicePath());
    // Each entry is split at its first '=', so a value may contain '=' itself.
    for (const QString &e : environment) {
        const qsizetype eq = e.indexOf(u'=');
        env.insert(e.left(eq), e.mid(eq + 1));
    }
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(programUnderTest(), {});
    ASSERT_TRUE(app.waitForStarted(kWaitMs)) << qPrintable(programUnderTest());
    // Twice the usual wait, since the window appears only after the program has started up.
    win = x->waitWindowTitled(kCaption, kWaitMs * 2);
    ASSERT_NE(win, 0u) << "the main window did not appear";
    focusMain();
    settled();
}

QString RealWindow::path(const QString &name) const
{
    return QDir(folder.path()).filePath(name);
}

void RealWindow::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray RealWindow::readFile(const QString &name) const
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QRect RealWindow::rect(Ctl c)
{
    const QRect g = x->geometry(win);
    const double w = g.width() * kTwipsPerPixel;
    const double h = g.height() * kTwipsPerPixel;
    const double column = w - 1.6 * kButtonWidth;
    switch (c) {
    case Ctl::Label1:
    case Ctl::View: {
        // The drawing area is 80% of each side, centred across and raised 250 twips: at 700 px
        // high, top = (10500 - 8400 - 500) / 2 = 800 twips, so 53 px.
        const double aw = 0.8 * w, ah = 0.8 * h;
        return toPixels((w - aw) / 2, (h - ah - 500) / 2, aw, ah);
    }
    case Ctl::Text1:
        return toPixels(column, 2760, kButtonWidth, 480);
    case Ctl::Bs:
        return toPixels(column, 3600, kButtonWidth, kButtonHeight);
    case Ctl::Os:
        return toPixels(column, 4440, kButtonWidth, kButtonHeight);
    case Ctl::Sda:
        return toPixels(column, 5280, kButtonWidth, kButtonHeight);
    case Ctl::Txt:
        return toPixels(column, 2040, kButtonWidth, kButtonHeight);
    case Ctl::Mode:
        return toPixels(column, 6120, kButtonWidth, kButtonHeight);
    // The strip from just below the drawing area to the window's bottom, at least one pixel high.
    case Ctl::Status: {
        const QRect area = rect(Ctl::Label1);
        return QRect(area.left(), area.bottom() + 1, area.width(),
                     std::max(1, g.height() - area.bottom() - 1));
    }
    }
    return {};
}

unsigned long RealWindow::waitBox(const QString &title, int ms)
{
    const unsigned long box =
        x->waitWindow([&](const QString &t) { return t == title && t != kCaption; }, ms);
    // Focused so that the next key goes into the box.
    if (box)
        x->focus(box);
    return box;
}

void RealWindow::answerBox(unsigned long box, const QString &keysym)
{
    // The failed-close check is an EXPECT, so the test goes on; focus returns to the main window
    // in either case.
    x->focus(box);
    x->key(keysym);
    EXPECT_TRUE(x->waitGone(box, kWaitMs)) << "the box did not close on " << qPrintable(keysym);
    focusMain();
}

void RealWindow::openPort(bool asTheReadmeSays)
{
    click(Ctl::Text1);
    // The README's course types over the old number; other tests rub it out first, so
    // that they do not depend on what the press selects.
    if (!asTheReadmeSays)
        x->key(QStringLiteral("BackSpace"));
    x->type(QStringLiteral("1"));
    x->key(QStringLiteral("Return"));
    // One space between the words, unlike the main window's caption.
    const unsigned long box = waitBox(QStringLiteral("Orvella 串口通信"));
    ASSERT_NE(box, 0u) << "no baud box";
    answerBox(box, QStringLiteral("y"));
    // The port is open when a typed line reaches the device.
    x->type(QStringLiteral("probe"));
    x->key(QStringLiteral("Return"));
    // waitWire also empties m_wire, so later waits never see the probe.
    ASSERT_TRUE(waitWire("probe\r").contains("probe\r")) << "COM1 did not open";
}

QByteArray RealWindow::wire()
{
    // One last 1 ms read, so bytes just written are included.
    m_wire += pty->readFor(1);
    QByteArray out;
    out.swap(m_wire);
    return out;
}

QByteArray RealWindow::waitWire(const QByteArray &needle, int ms)
{
    QElapsedTimer t;
    t.start();
    // Reads in 50 ms steps until the needle arrives or ms has passed; everything gathered is
    // returned either way, so callers check for the needle themselves.
    while (!m_wire.contains(needle) && t.elapsed() < ms)
        m_wire += pty->readFor(50);
    return wire();
}

bool RealWindow::waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    // A condition already true returns at once; otherwise each 25 ms pty read both paces the loop
    // and keeps the device's bytes gathering.
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        m_wire += pty->readFor(25);
    }
    return true;
}

QImage RealWindow::waitChange(const QImage &before, const QRect &area, int pixels, int ms)
{
    QImage now;
    if (!waitFor(
            [&] {
                now = grab();
                // The count must exceed pixels; on timeout a null image is returned.
                return differingPixels(before, now, area) > pixels;
            },
            ms))
        return {};
    return now;
}

QImage RealWindow::settled(int ms)
{
    // Still for three grabs in a row (a busy program may hold a frame for a while).
    QImage last = grab();
    int stillFor = 0;
    // The timeout result is ignored: the latest grab is returned even if the screen never stayed
    // still. Each check takes at least 175 ms (sleep plus read).
    waitFor(
        [&] {
            QThread::msleep(150);
            const QImage now = grab();
            // A blinking caret changes a few dozen pixels.
            stillFor = differingPixels(last, now) < 60 ? stillFor + 1 : 0;
            last = now;
            return stillFor >= 3;
        },
        ms);
    return last;
}

void RealWindow::keep(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(BENCHTERM_SCREENS_DIR);
    QDir().mkpath(dir);
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString test =
        info ? QStringLiteral("%1.%2").arg(QString::fromLatin1(info->test_suite_name()),
                                           QString::fromLatin1(info->name()))
             : QStringLiteral("test");
    // Saved as "Suite.Test-name.png"; outside a running test the prefix is "test".
    image.save(QDir(dir).filePath(test + u'-' + name + QStringLiteral(".png")));
}

} // namespace bt::test
