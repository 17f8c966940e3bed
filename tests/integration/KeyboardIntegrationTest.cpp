// Keys typed into the real window (offscreen) reach a pseudo-terminal that plays the
// switch, one character at a time with the pacing pause after each; Ctrl+F moves between
// the picture screen and the terminal view, and the view's Ctrl+F paints "/top.jpg".

#include "support/Harness.h"
#include "support/Pty.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <algorithm>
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
// blocks its thread while it paces a line out.
class TimedReader
{
public:
    explicit TimedReader(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~TimedReader()
    {
        m_stop = true;
        m_thread.join();
    }

    std::vector<std::pair<SteadyTime::time_point, char>> bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }
    QByteArray text() const
    {
        QByteArray out;
        for (const auto &b : bytes())
            out += b.second;
        return out;
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            const auto at = SteadyTime::now();
            std::lock_guard lock(m_mutex);
            for (ssize_t i = 0; i < n; ++i)
                m_bytes.emplace_back(at, buf[i]);
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::pair<SteadyTime::time_point, char>> m_bytes;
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
        ASSERT_TRUE(h->window->form().MSComm1.isOpen()) << h->journal.dump();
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
        return h->waitFor([&] { return reader->text() == want; }, 2000);
    }
    // Byte k cannot leave before k pauses have passed since Enter (a reader that is late
    // only stamps later), and the typical gap is one pause: a line held back and sent in
    // one burst at the end fails the second check.
    void expectPaced(SteadyTime::time_point enter)
    {
        using std::chrono::milliseconds;
        const auto b = reader->bytes();
        std::vector<SteadyTime::duration> gaps;
        for (size_t k = 0; k < b.size(); ++k) {
            EXPECT_GE(b[k].first - enter, milliseconds(20 * long(k) - 5)) << "byte " << k;
            if (k > 0)
                gaps.push_back(b[k].first - b[k - 1].first);
        }
        if (gaps.empty())
            return;
        std::sort(gaps.begin(), gaps.end());
        EXPECT_GE(gaps[gaps.size() / 2], milliseconds(15))
            << "median gap "
            << std::chrono::duration_cast<std::chrono::microseconds>(gaps[gaps.size() / 2]).count()
            << " us";
    }

    Pty pty;
    std::unique_ptr<Harness> h;
    std::unique_ptr<TimedReader> reader;
};

TEST_F(KeyboardOnDevice, PictureScreenLineArrivesPacedOnEnter)
{
    Form1 &f = h->window->form();
    ASSERT_TRUE(f.KeyPreview);
    f.ib = 0; // the Enter that opened the port passed the window-level handlers too
    type("show");
    h->pump(50);
    EXPECT_TRUE(reader->text().isEmpty()) << "nothing goes out before Enter";
    const auto enter = SteadyTime::now();
    type("\r");
    ASSERT_TRUE(received("show\r")) << reader->text().toStdString() << h->journal.dump();
    expectPaced(enter);
    EXPECT_EQ(f.sib, QStringLiteral("show\r"));
    EXPECT_TRUE(f.Label2.caption().endsWith(QStringLiteral("show\r")));
}

TEST_F(KeyboardOnDevice, CtrlFSwitchesScreensAndTheViewTakesTheKeys)
{
    Form1 &f = h->window->form();
    const long long ib = f.ib;
    ctrlF();
    EXPECT_TRUE(h->window->richTextBox1()->isVisible());
    EXPECT_FALSE(f.KeyPreview);
    EXPECT_FALSE(f.window.hasBackgroundPicture());
    EXPECT_TRUE(h->window->richTextBox1()->hasFocus()) << "the view has the keyboard";
    EXPECT_EQ(f.ib, ib) << "Ctrl+F's own character goes nowhere";

    const QString page = f.Label2.caption();
    f.ib = 0;
    type("dir");
    const auto enter = SteadyTime::now();
    type("\r");
    ASSERT_TRUE(received("dir\r")) << reader->text().toStdString() << h->journal.dump();
    expectPaced(enter);
    EXPECT_EQ(f.Label2.caption(), page) << "the view handlers echo nothing on the page";
    EXPECT_FALSE(f.RichTextBox1.text().contains(QStringLiteral("dir")))
        << "the view is not edited by typing; the device's echo is what shows";
}

TEST_F(KeyboardOnDevice, ViewCtrlFPaintsTopJpgAndWorksWithoutIt)
{
    for (bool withPicture : {true, false}) {
        Form1 &f = h->window->form();
        QFile::remove(h->path("/top.jpg"));
        if (withPicture) {
            QImage red(64, 48, QImage::Format_RGB32);
            red.fill(QColor(220, 20, 20));
            ASSERT_TRUE(red.save(h->path("/top.jpg"), "JPG"));
        }
        h->window->cls();
        ctrlF(); // picture screen -> view (or, the second time round, from a hidden view)
        if (!h->window->richTextBox1()->isVisible()) {
            f.Form_Click();
            ctrlF();
        }
        ASSERT_TRUE(h->window->richTextBox1()->isVisible()) << withPicture;
        ctrlF(); // the view's own Ctrl+F
        EXPECT_FALSE(h->window->richTextBox1()->isVisible()) << withPicture;
        EXPECT_FALSE(f.keyoff);
        EXPECT_FALSE(f.KeyPreview) << "stays off until a click on the window";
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
    Form1 &f = h->window->form();
    ctrlF();
    QPlainTextEdit *view = h->window->richTextBox1();
    f.RichTextBox1.setText(QStringLiteral("Switch#show clock"));
    h->window->terminalView().sync();
    QTextCursor c = view->textCursor();
    c.setPosition(7);
    c.setPosition(17, QTextCursor::KeepAnchor);
    view->setTextCursor(c);
    QApplication::clipboard()->clear();

    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(f.clip);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("show clock"));

    f.ib = 0;
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(f.ib, 10) << h->journal.dump();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    type("\r");
    EXPECT_TRUE(received("show clock\r")) << reader->text().toStdString();
}

} // namespace
