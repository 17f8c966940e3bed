#include "QtSerialPort.h"

#include "platform/LineSettings.h"
#include "platform/PortMapping.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace bt
{

namespace
{
constexpr int kWriteWaitMs = 200; // bounded wait for the system to take a write

// The device behind an open descriptor has hung up or gone away.
bool hungUp(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return fd < 0 || (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
}
} // namespace

bool applySettings(QSerialPort &port, const QString &settings)
{
    const std::optional<LineSettings> s = parseLineSettings(settings);
    if (!s)
        return false;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s->parity) {
    case LineSettings::Parity::None:
        parity = QSerialPort::NoParity;
        break;
    case LineSettings::Parity::Even:
        parity = QSerialPort::EvenParity;
        break;
    case LineSettings::Parity::Odd:
        parity = QSerialPort::OddParity;
        break;
    case LineSettings::Parity::Mark:
        parity = QSerialPort::MarkParity;
        break;
    case LineSettings::Parity::Space:
        parity = QSerialPort::SpaceParity;
        break;
    }
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    switch (s->stopBits) {
    case LineSettings::StopBits::One:
        stopBits = QSerialPort::OneStop;
        break;
    case LineSettings::StopBits::OneAndHalf:
        stopBits = QSerialPort::OneAndHalfStop;
        break;
    case LineSettings::StopBits::Two:
        stopBits = QSerialPort::TwoStop;
        break;
    }
    // On a pseudo-terminal some of these calls fail; the device works all the same.
    port.setBaudRate(s->baud);
    port.setParity(parity);
    port.setDataBits(QSerialPort::DataBits(s->dataBits));
    port.setStopBits(stopBits);
    port.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

QtSerialPort::QtSerialPort() : m_encoder("GB18030")
{
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_context, [this] {
        pull();
        if (!m_pending.isEmpty())
            postNotify();
    });
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_context,
                     [this](QSerialPort::SerialPortError e) { onError(e); });
}

QtSerialPort::~QtSerialPort()
{
    dropHandlers();
    m_port.close();
}

bool QtSerialPort::openDevice(const QString &path)
{
    stopWaiting();
    m_opening = true;
    m_error.permissionDenied = false;
    m_error.group.clear();
    m_port.setPortName(path);
    if (!applySettings(m_port, m_settings)) {
        m_opening = false;
        m_error.reason = QStringLiteral("串口参数“%1”无效").arg(m_settings);
        return false;
    }
    const bool ok = m_port.open(QIODevice::ReadWrite);
    m_opening = false;
    if (!ok) {
        m_error.reason = m_port.errorString();
        // Qt reports a device locked by another program as a permission error too; only a
        // device this user may not open needs the group membership.
        if (m_port.error() == QSerialPort::PermissionError &&
            ::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES) {
            m_error.permissionDenied = true;
            m_error.group = QFileInfo(path).group();
        }
        m_port.clearError();
        return false;
    }
    // Settings the device refuses (a pseudo-terminal has no baud rate) do not stop it.
    applySettings(m_port, m_settings);
    m_port.clearError();
    m_pending.reset();
    return true;
}

bool QtSerialPort::deviceMayBeBack(const QString &path) const
{
    return QFileInfo::exists(path);
}

void QtSerialPort::close()
{
    stopWaiting();
    if (m_port.isOpen())
        m_port.close();
    m_pending.clear();
}

QStringList QtSerialPort::availablePorts() const
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.systemLocation();
    return describeSerialPorts(names);
}

void QtSerialPort::write(const QString &text)
{
    if (!m_port.isOpen())
        return;
    m_port.write(m_encoder.encode(text));
    m_port.flush();
    if (m_port.isOpen() && m_port.bytesToWrite() > 0)
        m_port.waitForBytesWritten(kWriteWaitMs);
}

void QtSerialPort::clearOutput()
{
    // Everything written was handed to the system at once; what the system holds goes to
    // the wire whole. Only a remainder the system would not take within the bounded wait
    // stays queued in the port and follows when the event loop runs again.
    if (!m_port.isOpen())
        return;
    m_port.flush();
    if (m_port.isOpen() && m_port.bytesToWrite() > 0)
        m_port.waitForBytesWritten(kWriteWaitMs);
}

void QtSerialPort::pull()
{
    if (m_port.isOpen())
        received(m_port.readAll());
}

int QtSerialPort::charsAvailable()
{
    if (m_port.isOpen() && !m_waiting) {
        m_waiting = true;
        m_port.waitForReadyRead(0);
        m_waiting = false;
    }
    pull();
    return int(m_pending.size());
}

void QtSerialPort::onError(QSerialPort::SerialPortError e)
{
    if (m_opening || !m_port.isOpen())
        return;
    // A full system transmit buffer (EAGAIN) is reported as a resource error, yet nothing is
    // wrong: the rest stays queued in the port and goes out as the device takes it. A read
    // that found nothing (VMIN = 0) with EAGAIN left over in errno is reported the same way,
    // and then the port has stopped watching the device for input: setting the read buffer
    // size (unchanged) starts watching again, else the terminal would go deaf for good.
    if (e == QSerialPort::ResourceError && m_port.errorString() == qt_error_string(EAGAIN)) {
        m_port.clearError();
        m_port.setReadBufferSize(m_port.readBufferSize());
        return;
    }
    // The port reads with VMIN = 0: when a zero-time wait earlier in the same pass of the event
    // loop already took what the device sent, the read notifier's own read finds nothing and
    // is reported as a read error with whatever errno was left over. The device is fine and
    // the stream goes on; only a device that hung up (an unplugged adapter) is a fault.
    if (e == QSerialPort::ReadError && !hungUp(int(m_port.handle()))) {
        m_port.clearError();
        return;
    }
    switch (e) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
    case QSerialPort::UnknownError:
        break;
    default:
        return; // timeouts of our own zero-time waits and the like are not faults
    }
    const QString reason = m_port.errorString();
    m_port.clearError();
    m_port.close();
    lost(reason);
}

} // namespace bt
