// The serial port on a pseudo-terminal: a read notification that finds the device already
// emptied (a zero-time wait earlier in the same pass of the event loop took the bytes) with
// EAGAIN left in errno leaves the port receiving, the receive event raised for later bytes.

#include "platform/qt/QtSerialPort.h"
#include "support/Pty.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringEncoder>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace bt;
using namespace bt::test;

namespace
{

// COM7 on a pseudo-terminal, opened; each receive event reads into received.
class SerialRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        qputenv("BENCHTERM_COM7", pty.devicePath().toLocal8Bit());
        PortSettings settings;
        settings.commPort = 7;
        settings.settings = QStringLiteral("115200,n,8,1");
        port.setCommHandler([this](int) { received += port.read(); });
        ASSERT_TRUE(port.open(settings)) << port.lastError().reason.toStdString();
    }
    void TearDown() override
    {
        port.close();
        unsetenv("BENCHTERM_COM7");
    }

    Pty pty;
    QtSerialPort port;
    QString received; // what the receive events read
};

TEST_F(SerialRead, ReceivingGoesOnAfterANotificationFoundTheDeviceEmpty)
{
    // Only the event loop: nothing here reads the port by itself.
    const auto receives = [&](const QString &text) {
        QElapsedTimer t;
        t.start();
        while (!received.contains(text) && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return received.contains(text);
    };
    pty.write("first line\r\n");
    ASSERT_TRUE(receives(QStringLiteral("first line")));

    // Bytes reach the device; in the pass of the event loop that finds them, a call posted
    // before it reads them first (as a receive handler's InBufferCount does) and leaves EAGAIN
    // in errno, as a non-blocking read elsewhere in the program would. The port's own read
    // notification in the same pass then reads nothing.
    int empty[2];
    ASSERT_EQ(::pipe2(empty, O_NONBLOCK), 0);
    pty.write("second line\r\n");
    QThread::msleep(200); // the line discipline hands the bytes to the device side
    QString taken;
    bool leftEagain = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            taken = port.read();
            char c;
            leftEagain = ::read(empty[0], &c, 1) < 0 && errno == EAGAIN;
        },
        Qt::QueuedConnection);
    QCoreApplication::processEvents();
    ::close(empty[0]);
    ::close(empty[1]);
    ASSERT_TRUE(taken.contains(QStringLiteral("second line"))) << taken.toStdString();
    ASSERT_TRUE(leftEagain);
    ASSERT_TRUE(port.isOpen());

    // Later bytes still raise receive events.
    pty.write("third line\r\n");
    EXPECT_TRUE(receives(QStringLiteral("third line")))
        << "the port stopped watching the device; received: " << received.toStdString();
}

// GB18030 text read in two pieces, split at every byte: ASCII goes through without the
// converter only when no character was begun in an earlier read (inside a four-byte
// character the second and fourth bytes are ASCII digits).
TEST_F(SerialRead, TextSplitAnywhereBetweenReadsArrivesWhole)
{
    const auto pump = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // ¥ is four bytes (81 30 84 36), 丂 two with an ASCII second byte (81 40), 中 two; the
    // second text breaks off a four-byte character after its ASCII second byte.
    QStringEncoder gb("GB18030");
    const QByteArray texts[] = {gb.encode(QStringLiteral("ab¥12丂cd中ef\r\n")),
                                QByteArray("x\x81\x30yz\r\n")};
    for (const QByteArray &bytes : texts) {
        // What reading all of it at once makes of it.
        const QString whole = QStringDecoder("GB18030").decode(bytes);
        ASSERT_TRUE(whole.endsWith(QStringLiteral("\r\n")));
        for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
            received.clear();
            pty.write(bytes.left(cut));
            pump(60);
            pty.write(bytes.mid(cut));
            QElapsedTimer t;
            t.start();
            while (!received.endsWith(QStringLiteral("\r\n")) && t.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(received, whole)
                << bytes.toHex(' ').constData() << ", cut after byte " << cut;
        }
    }
}

} // namespace
