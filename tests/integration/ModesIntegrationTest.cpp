// The mode buttons, the window click and the layout on the real window offscreen, with a
// pseudo-terminal opened by the test as the device.

#include "platform/TextCodec.h"
#include "support/Harness.h"
#include "support/Pty.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::test;

namespace
{

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The window background: a point no control covers.
void clickWindow(Harness &h)
{
    QTest::mouseClick(h.window.get(), Qt::LeftButton, {}, QPoint(2, 2));
}

// A device on COM6 and the window with the port open on it.
class Modes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        qputenv("BENCHTERM_COM6", pty.devicePath().toLocal8Bit());
        h = std::make_unique<Harness>();
        h->openPort(6, {Answer::Yes});
        ASSERT_TRUE(h->window->form().session().ui.MSComm1.isOpen()) << h->journal.dump();
    }
    void TearDown() override
    {
        h.reset();
        unsetenv("BENCHTERM_COM6");
    }

    // Reads from the device while the window's event loop runs.
    QByteArray deviceReads(int ms, const QByteArray &until)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !got.contains(until)) {
            h->pump(5);
            got += pty.readFor(5);
        }
        return got;
    }

    Pty pty;
    std::unique_ptr<Harness> h;
};

TEST_F(Modes, BiosButtonThenWindowClickPoursTheScriptIntoTheDevice)
{
    writeFile(h->path("/BIOS.txt"),
              encodeGb18030(QStringLiteral("setenv 地址 1\r\nsetenv b 2\r\nsaveenv\r\nignored")));
    Session &f = h->window->form().session();

    QTest::mouseClick(h->window->option1(0), Qt::LeftButton);
    ASSERT_TRUE(f.script.bs) << h->journal.dump();
    EXPECT_TRUE(h->window->option1(0)->isChecked()) << "the pressed button stays down";

    clickWindow(*h);

    // The carriage returns are not sent; each command is ended by the next line's feed and
    // text after the last carriage return is not a line.
    const QByteArray want = encodeGb18030(QStringLiteral("setenv 地址 1\nsetenv b 2\nsaveenv"));
    EXPECT_EQ(deviceReads(2000, "saveenv"), want);
    EXPECT_TRUE(pty.readFor(200).isEmpty());
    EXPECT_FALSE(f.script.bs);
    EXPECT_FALSE(h->window->option1(0)->isChecked()) << "the click releases the buttons";
    EXPECT_EQ(h->dialogs.shown().size(), 1u) << "only the baud question" << h->journal.dump();
}

TEST_F(Modes, ChosenFileGoesOutThroughThePacedSender)
{
    writeFile(h->path("/pick.txt"), "show ver\r\nshow run\r\n\r\n");
    Session &f = h->window->form().session();
    h->dialogs.chooseFile(h->path("/pick.txt"));

    QTest::mouseClick(h->window->option1(2), Qt::LeftButton);
    ASSERT_TRUE(f.script.sd);
    clickWindow(*h);
    EXPECT_TRUE(f.ui.Timer1.isEnabled());

    EXPECT_EQ(deviceReads(2000, "run\n"), QByteArray("show ver\nshow run\n"));
    ASSERT_TRUE(h->waitFor([&] { return !f.ui.Timer1.isEnabled(); }, 1000));
    EXPECT_FALSE(f.script.sd);
}

TEST_F(Modes, AnyButtonReleasedOverOption2TogglesTheControlMode)
{
    Session &f = h->window->form().session();
    QPushButton *o2 = h->window->option2();
    QTest::mouseClick(o2, Qt::RightButton);
    EXPECT_TRUE(f.mode.ctrlb);
    EXPECT_EQ(o2->text(), QStringLiteral("机"));
    EXPECT_FALSE(o2->isChecked());
    QTest::mouseClick(o2, Qt::MiddleButton);
    EXPECT_FALSE(f.mode.ctrlb);
    EXPECT_EQ(o2->text(), QStringLiteral("人"));
}

TEST_F(Modes, ClearingTheTransmitCountNeverCutsAWrittenLineShort)
{
    // Longer than the pseudo-terminal takes at once while nobody reads the device side.
    QByteArray line;
    for (int i = 0; line.size() < 20000; ++i)
        line += "interface ethernet 0/" + QByteArray::number(i) + " ";
    line += "end";
    Session &f = h->window->form().session();

    f.output(QString::fromLatin1(line));
    f.clearOutput();

    const QByteArray got = deviceReads(5000, "end");
    EXPECT_TRUE(f.ui.MSComm1.isOpen()) << "a full system buffer is no fault";
    EXPECT_EQ(got.size(), line.size()) << "Label1: " << f.ui.Label1.caption().toStdString();
    EXPECT_TRUE(got == line) << got.left(200).toStdString() << " ... "
                             << got.right(200).toStdString();
}

TEST_F(Modes, ResizeLaysOutTheWorkingAreaInProportion)
{
    Session &f = h->window->form().session();
    h->window->resize(800, 600);
    h->pump(20);
    const double w = f.ui.window.width();
    const double ht = f.ui.window.height();
    const Rect r = f.ui.RichTextBox1.geometry();
    EXPECT_NEAR(r.width, 0.8 * w, 0.5);
    EXPECT_NEAR(r.height, 0.8 * ht, 0.5);
    EXPECT_NEAR(r.left, (w - r.width) / 2, 0.5);
    EXPECT_NEAR(r.top, (ht - r.height - 500) / 2, 0.5);
    EXPECT_NEAR(f.ui.Option2.geometry().left, w - 1.6 * 612, 0.5);
    EXPECT_TRUE(f.ui.Timer6.isEnabled());
    EXPECT_TRUE(h->waitFor([&] { return !f.ui.Timer6.isEnabled(); }, 3000));
}

} // namespace
