// Opening the port through the port box with the real serial adapter, a pseudo-terminal
// opened by the test as the device.

#include "platform/TextCodec.h"
#include "support/Harness.h"
#include "support/Pty.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace bt;
using namespace bt::test;

namespace
{

struct LineCase {
    const char *name;
    std::vector<Answer> first;  // answers at the first Enter
    std::vector<Answer> second; // answers at the same number again (empty: not needed)
    const char *settings;
};

class PortOpening : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(PortOpening, OpensAtEachLineSettingAndMovesBytesBothWays)
{
    const LineCase &c = GetParam();
    Pty pty;
    ASSERT_TRUE(pty.ok());
    qputenv("BENCHTERM_COM7", pty.devicePath().toLocal8Bit());
    Harness h;
    Session &f = h.window->form().session();

    h.openPort(7, c.first);
    if (!c.second.empty())
        h.openPort(7, c.second); // the same number again takes the second path
    ASSERT_TRUE(f.ui.MSComm1.isOpen()) << h.journal.dump();
    EXPECT_EQ(f.mode.band, QString::fromLatin1(c.settings));
    EXPECT_TRUE(h.window->text1()->isReadOnly()) << "the box locks again";
    EXPECT_EQ(h.window->port().devicePath(), pty.devicePath());

    // What the key handlers sent while the box was worked (an Enter's line end) is not part
    // of this check.
    pty.readFor(100);

    // Device to program: GB18030 text, split inside a double-byte character.
    const QByteArray gb = encodeGb18030(QStringLiteral("交换机#"));
    pty.write(gb.left(1));
    h.pump(30);
    pty.write(gb.mid(1));
    ASSERT_TRUE(h.waitFor([&] { return f.ui.MSComm1.charsAvailable() >= 4; })) << h.journal.dump();
    EXPECT_EQ(f.ui.MSComm1.read(), QStringLiteral("交换机#"));

    // Program to device.
    f.ui.MSComm1.write(QStringLiteral("show 版本\r"));
    EXPECT_EQ(pty.readFor(1000, "\r"), encodeGb18030(QStringLiteral("show 版本\r")));
    unsetenv("BENCHTERM_COM7");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PortOpening,
    ::testing::Values(LineCase{"b9600", {Answer::Yes}, {}, "9600,n,8,1"},
                      LineCase{"b57600", {Answer::No}, {}, "57600,n,8,1"},
                      LineCase{"b115200", {Answer::Cancel}, {}, "115200,n,8,1"},
                      LineCase{
                          "b38400", {Answer::Yes}, {Answer::Cancel, Answer::No}, "38400,n,8,1"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(PortOpeningFaults, MissingDeviceGivesTheMessageAndLeavesThePortClosed)
{
    qputenv("BENCHTERM_COM9", "/nonexistent/benchterm-tty");
    Harness h;
    h.openPort(9, {Answer::Yes});
    Session &f = h.window->form().session();
    EXPECT_FALSE(f.ui.MSComm1.isOpen());
    ASSERT_EQ(h.dialogs.shown().size(), 2u) << h.journal.dump();
    const QString text = h.dialogs.shown()[1].text;
    EXPECT_TRUE(text.contains(QStringLiteral("COM9"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/nonexistent/benchterm-tty"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("本机现有的串口"))) << text.toStdString();
    EXPECT_FALSE(h.window->text1()->isReadOnly());
    unsetenv("BENCHTERM_COM9");
}

TEST(PortOpeningFaults, DeviceGoingAwayClosesThePortOnceAndSaysSo)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    qputenv("BENCHTERM_COM8", pty.devicePath().toLocal8Bit());
    Harness h;
    h.openPort(8, {Answer::Yes});
    Session &f = h.window->form().session();
    ASSERT_TRUE(f.ui.MSComm1.isOpen());
    int reports = 0;
    pty.close();
    ASSERT_TRUE(h.waitFor([&] { return !f.ui.MSComm1.isOpen(); })) << "the port closes by itself";
    h.pump(200);
    reports = int(f.ui.Label1.caption().count(QStringLiteral("串口已断开")));
    EXPECT_EQ(reports, 1) << f.ui.Label1.caption().toStdString();
    EXPECT_FALSE(f.ui.MSComm1.isOpen());
    unsetenv("BENCHTERM_COM8");
}

} // namespace

namespace
{

// benchterm.ini in the program folder maps a COM number to a stable name (here a link to
// the test's pseudo-terminal, as /dev/serial/by-id/ links point to ttyUSB devices); the file
// is read when the port is opened, so it may be written while the program runs.
TEST(PortOpeningPortsFile, MappedNumberOpensTheLinkedDevice)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    Harness h;
    const QString link = h.path(QStringLiteral("usb-FTDI_FT232R_A1-if00-port0"));
    ASSERT_TRUE(QFile::link(pty.devicePath(), link));
    {
        QFile ini(h.path(QStringLiteral("benchterm.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[ports]\nCOM6=" + link.toUtf8() + "\n");
    }
    h.openPort(6, {Answer::Yes});
    Session &f = h.window->form().session();
    ASSERT_TRUE(f.ui.MSComm1.isOpen()) << h.journal.dump();
    EXPECT_EQ(h.window->port().devicePath(), link);
    pty.readFor(100);
    f.ui.MSComm1.write(QStringLiteral("display version\r"));
    EXPECT_EQ(pty.readFor(1000, "\r"), QByteArray("display version\r"));
}

TEST(PortOpeningPortsFile, DeviceTheUserMayNotOpenGetsTheGroupAdvice)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: device permissions do not stop root from opening";
    Pty pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(QFile::setPermissions(pty.devicePath(), QFileDevice::Permissions()));
    qputenv("BENCHTERM_COM5", pty.devicePath().toLocal8Bit());
    Harness h;
    h.openPort(5, {Answer::Yes});
    unsetenv("BENCHTERM_COM5");
    EXPECT_FALSE(h.window->form().session().ui.MSComm1.isOpen());
    ASSERT_EQ(h.dialogs.shown().size(), 2u) << h.journal.dump();
    const QString text = h.dialogs.shown()[1].text;
    EXPECT_TRUE(text.contains(QStringLiteral("sudo usermod -aG "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("重新登录"))) << text.toStdString();
}

} // namespace
