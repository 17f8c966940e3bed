// The serial port on a pseudo-terminal: a read notification that finds the device already
// emptied (a zero-time wait earlier in the same pass of the event loop took the bytes) with
// EAGAIN left in errno leaves the port receiving, the receive event raised for later bytes.

#include "platform/qt/QtSerialPort.h"
#include "support/Pty.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace bt;
using namespace bt::test;

namespace
{

TEST(SerialRead, ReceivingGoesOnAfterANotificationFoundTheDeviceEmpty)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    qputenv("BENCHTERM_COM7", pty.devicePath().toLocal8Bit());
    QtSerialPort port;
    PortSettings settings;
    settings.commPort = 7;
    settings.settings = QStringLiteral("115200,n,8,1");
    QString received; // what the receive events read
    port.setCommHandler([&](int) { received += port.read(); });
    ASSERT_TRUE(port.open(settings)) << port.lastError().reason.toStdString();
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
    port.close();
    unsetenv("BENCHTERM_COM7");
}

} // namespace
