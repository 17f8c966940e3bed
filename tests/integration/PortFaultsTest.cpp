// An adapter pulled and plugged back: the port closes once at the first error, the operator is
// told, and when the same device path exists again the port reopens by itself with the same
// settings; the work and the job state are as before.

#include "platform/TextCodec.h"
#include "support/Harness.h"
#include "support/Pty.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::test;

namespace
{

TEST(PortFaults, AdapterComingBackIsReopenedWithTheSameSettings)
{
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("ttyBench"));
    auto first = std::make_unique<Pty>();
    ASSERT_TRUE(first->ok());
    ASSERT_TRUE(QFile::link(first->devicePath(), link));
    qputenv("BENCHTERM_COM6", link.toLocal8Bit());

    Harness h;
    Session &f = h.window->form().session();
    h.openPort(6, {Answer::No}); // 57600
    ASSERT_TRUE(f.ui.MSComm1.isOpen()) << h.journal.dump();
    f.keyLine.hold = 2;
    f.keyLine.histline[1] = QStringLiteral("show run\r");
    f.keyLine.histcount = 1;
    f.script.bs = true;

    // Pulled.
    first.reset();
    ASSERT_TRUE(h.waitFor([&] { return !f.ui.MSComm1.isOpen(); }));
    EXPECT_TRUE(f.ui.Label1.caption().contains(QStringLiteral("串口已断开")));

    // Plugged back: the same path names a device again.
    Pty second;
    ASSERT_TRUE(second.ok());
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(second.devicePath(), link));
    ASSERT_TRUE(h.waitFor([&] { return f.ui.MSComm1.isOpen(); }, 4000)) << "reopened by itself";
    EXPECT_TRUE(f.ui.Label1.caption().contains(QStringLiteral("已重新连接")))
        << f.ui.Label1.caption().toStdString();
    EXPECT_EQ(f.ui.MSComm1.settings(), QStringLiteral("57600,n,8,1"));
    EXPECT_EQ(f.mode.band, QStringLiteral("57600,n,8,1"));
    EXPECT_DOUBLE_EQ(f.keyLine.hold, 2);
    EXPECT_EQ(f.keyLine.histcount, 1);
    EXPECT_TRUE(f.script.bs);

    // Bytes flow again both ways.
    f.ui.MSComm1.write(QStringLiteral("show 版本\r"));
    EXPECT_EQ(second.readFor(1000, "\r"), encodeGb18030(QStringLiteral("show 版本\r")));
    unsetenv("BENCHTERM_COM6");
}

TEST(PortFaults, ClosingThePortByHandStopsWaitingForTheDevice)
{
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("ttyBench"));
    auto first = std::make_unique<Pty>();
    ASSERT_TRUE(QFile::link(first->devicePath(), link));
    qputenv("BENCHTERM_COM5", link.toLocal8Bit());
    Harness h;
    Session &f = h.window->form().session();
    h.openPort(5, {Answer::Yes});
    ASSERT_TRUE(f.ui.MSComm1.isOpen());
    first.reset();
    ASSERT_TRUE(h.waitFor([&] { return !f.ui.MSComm1.isOpen(); }));

    // The operator unlocks the box and types: the port stays closed from then on.
    f.ui.MSComm1.close();
    Pty second;
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(second.devicePath(), link));
    h.pump(1500);
    EXPECT_FALSE(f.ui.MSComm1.isOpen());
    unsetenv("BENCHTERM_COM5");
}

} // namespace
