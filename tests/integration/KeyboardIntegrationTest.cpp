// Keys typed into the real window (offscreen) reach a pseudo-terminal that plays the
// switch, one character at a time with the pacing pause after each; Ctrl+F moves between
// the picture screen and the terminal view, and the view's Ctrl+F paints "/top.jpg".

#include "support/Harness.h"
#include "support/Pty.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace bt;
using namespace bt::test;
using SteadyTime = std::chrono::steady_clock;

namespace
{

// Reads the device side on its own thread and notes when each byte arrived: the window
// blocks its thread while it paces a line out. A byte arrived after the reader last found
// the device empty (`after`) and before it was read (`at`): a reader the machine holds up
// only widens that window, never narrows it.
class TimedReader
{
public:
    struct Byte {
        SteadyTime::time_point after, at;
        char c;
    };

    explicit TimedReader(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~TimedReader()
    {
        m_stop = true;
        m_thread.join();
    }

    std::vector<Byte> bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }
    QByteArray text() const
    {
        QByteArray out;
        for (const Byte &b : bytes())
            out += b.c;
        return out;
    }

private:
    void run()
    {
        // Nothing has come before the reader starts.
        auto empty = SteadyTime::now();
        while (!m_stop) {
            // Taken before the device is looked at: whatever is found came after it.
            const auto looking = SteadyTime::now();
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) {
                empty = looking;
                continue;
            }
            char buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            const auto at = SteadyTime::now();
            std::lock_guard lock(m_mutex);
            for (ssize_t i = 0; i < n; ++i)
                m_bytes.push_back({empty, at, buf[i]});
            // The read took what had come by then; what follows came after it began.
            empty = looking;
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Byte> m_bytes;
    std::thread m_thread;
};

class KeyboardOnDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        qputenv("BENCHTERM_COM12", pty.devicePath().toLocal8Bit());
        h = std::make_unique<Harness>();
        h->openPort(12, {Answer::Yes});
        ASSERT_TRUE(h->window->form().session().ui.MSComm1.isOpen()) << h->journal.dump();
        h->window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(h->window.get()));
        reader = std::make_unique<TimedReader>(pty.masterFd());
    }
    void TearDown() override
    {
        reader.reset();
        h.reset();
        unsetenv("BENCHTERM_COM12");
    }

    // Keys go to whichever widget has the focus, as the keyboard delivers them.
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c) {
            QWidget *to =
                QApplication::focusWidget() ? QApplication::focusWidget() : h->window.get();
            if (*c == '\r')
                QTest::keyClick(to, Qt::Key_Return);
            else
                QTest::keyClicks(to, QString(QChar(*c)));
        }
    }
    void ctrlF()
    {
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : h->window.get();
        QTest::keyClick(to, Qt::Key_F, Qt::ControlModifier);
        h->pump(20);
    }
    bool received(const QByteArray &want)
    {
        return h->waitFor([&] { return reader->text() == want; }, 20000);
    }
    // Byte k cannot leave before k pauses have passed since Enter (a reader that is late
    // only stamps later), and the line comes in over at least half its pacing: a line held
    // back and sent in one burst at the end fails the second check. (The span between the
    // reader's last look before the first byte and its read of the last is never shorter
    // than the line took, however late the reader is.)
    void expectPaced(SteadyTime::time_point enter)
    {
        using std::chrono::milliseconds;
        const auto b = reader->bytes();
        for (size_t k = 0; k < b.size(); ++k)
            EXPECT_GE(b[k].at - enter, milliseconds(20 * long(k) - 5)) << "byte " << k;
        if (b.size() < 2)
            return;
        const auto span = b.back().at - b.front().after;
        EXPECT_GE(span, milliseconds(10 * long(b.size() - 1)))
            << "the line came in a burst: all of it within "
            << std::chrono::duration_cast<std::chrono::microseconds>(span).count() << " us";
    }

    Pty pty;
    std::unique_ptr<Harness> h;
    std::unique_ptr<TimedReader> reader;
};

TEST_F(KeyboardOnDevice, PictureScreenLineArrivesPacedOnEnter)
{
    Session &f = h->window->form().session();
    ASSERT_TRUE(f.mode.KeyPreview);
    f.keyLine.ib = 0; // the Enter that opened the port passed the window-level handlers too
    type("show version");
    h->pump(50);
    EXPECT_TRUE(reader->text().isEmpty()) << "nothing goes out before Enter";
    const auto enter = SteadyTime::now();
    type("\r");
    ASSERT_TRUE(received("show version\r")) << reader->text().toStdString() << h->journal.dump();
    expectPaced(enter);
    EXPECT_EQ(f.keyLine.sib, QStringLiteral("show version\r"));
    EXPECT_TRUE(f.ui.Label2.caption().endsWith(QStringLiteral("show version\r")));
}

TEST_F(KeyboardOnDevice, CtrlFSwitchesScreensAndTheViewTakesTheKeys)
{
    Session &f = h->window->form().session();
    const long long ib = f.keyLine.ib;
    ctrlF();
    EXPECT_TRUE(h->window->richTextBox1()->isVisible());
    EXPECT_FALSE(f.mode.KeyPreview);
    EXPECT_FALSE(f.ui.window.hasBackgroundPicture());
    EXPECT_TRUE(h->window->richTextBox1()->hasFocus()) << "the view has the keyboard";
    EXPECT_EQ(f.keyLine.ib, ib) << "Ctrl+F's own character goes nowhere";

    const QString page = f.ui.Label2.caption();
    f.keyLine.ib = 0;
    type("dir flash");
    const auto enter = SteadyTime::now();
    type("\r");
    ASSERT_TRUE(received("dir flash\r")) << reader->text().toStdString() << h->journal.dump();
    expectPaced(enter);
    EXPECT_EQ(f.ui.Label2.caption(), page) << "the view handlers echo nothing on the page";
    EXPECT_FALSE(f.ui.RichTextBox1.text().contains(QStringLiteral("dir")))
        << "the view is not edited by typing; the device's echo is what shows";
}

TEST_F(KeyboardOnDevice, ViewCtrlFPaintsTopJpgAndWorksWithoutIt)
{
    for (bool withPicture : {true, false}) {
        Form1 &form = h->window->form();
        Session &f = form.session();
        QFile::remove(h->path("/top.jpg"));
        if (withPicture) {
            QImage red(64, 48, QImage::Format_RGB32);
            red.fill(QColor(220, 20, 20));
            ASSERT_TRUE(red.save(h->path("/top.jpg"), "JPG"));
        }
        h->window->cls();
        ctrlF(); // picture screen -> view (or, the second time round, from a hidden view)
        if (!h->window->richTextBox1()->isVisible()) {
            form.Form_Click();
            ctrlF();
        }
        ASSERT_TRUE(h->window->richTextBox1()->isVisible()) << withPicture;
        ctrlF(); // the view's own Ctrl+F
        EXPECT_FALSE(h->window->richTextBox1()->isVisible()) << withPicture;
        EXPECT_FALSE(f.keyLine.keyoff);
        EXPECT_FALSE(f.mode.KeyPreview) << "stays off until a click on the window";
        const QImage layer = h->window->layer();
        const QColor mid = layer.pixelColor(layer.width() / 2, layer.height() / 2);
        if (withPicture) {
            EXPECT_GT(mid.red(), 180) << "the picture is stretched over the window";
            EXPECT_LT(mid.green(), 80);
        } else {
            EXPECT_EQ(mid.alpha(), 0) << "nothing drawn";
        }
        // Typing reaches nobody now.
        type("x\r");
        h->pump(60);
        EXPECT_TRUE(reader->text().isEmpty()) << withPicture;
    }
}

TEST_F(KeyboardOnDevice, SelectionCopiesAndTheRightButtonPastesIntoTheLine)
{
    Session &f = h->window->form().session();
    ctrlF();
    TextPane *view = h->window->richTextBox1();
    f.ui.RichTextBox1.setText(QStringLiteral("Switch#show clock"));
    h->window->terminalView().sync();
    view->setSelection(7, 17);
    QApplication::clipboard()->clear();

    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(f.keyLine.clip);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("show clock"));

    f.keyLine.ib = 0;
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(f.keyLine.ib, 10) << h->journal.dump();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    type("\r");
    EXPECT_TRUE(received("show clock\r")) << reader->text().toStdString();
}

} // namespace
