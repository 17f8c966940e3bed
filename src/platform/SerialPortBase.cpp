/*
 * Runs the open, read, receive-event and reconnect flow shared by the system ports. open keeps the
 * settings, resets m_error, maps the COM number with devicePathForComm and hands the path to
 * openDevice. read drains up to m_inputLen characters from m_pending. notify runs queued through
 * m_context. lost starts a one-second timer whose tryReconnect reopens the last device path.
 */
#include "SerialPortBase.h"

#include "platform/PortMapping.h"

namespace bt
{

SerialPortBase::SerialPortBase()
{
    m_reconnect.setInterval(1000);
    // m_context is the connection's context object, so the connection goes away with m_context.
    QObject::connect(&m_reconnect, &QTimer::timeout, &m_context, [this] { tryReconnect(); });
}

SerialPortBase::~SerialPortBase() = default;

bool SerialPortBase::open(const PortSettings &settings)
{
    m_commPort = settings.commPort;
    m_settings = settings.settings;
    m_inputLen = settings.inputLen;
    // An open by the program ends any wait for a lost device.
    m_reconnect.stop();
    m_error = PortError{};
    m_error.commPort = m_commPort;
    const PortPath where = devicePathForComm(m_commPort, m_portsFile);
    m_error.mappedBy = where.mappedBy;
    if (where.path.isEmpty()) {
        // An empty tried list means the number was refused before any lookup (outside 1 to 32767).
        // Example: COM 0 gives "串口号无效", while COM 3 with no ttyUSB2, ttyACM2 or ttyS2 lists all
        // three paths.
        if (!where.tried.isEmpty()) {
            m_error.devicePath = where.tried.join(QStringLiteral("、"));
            m_error.reason = QStringLiteral("设备不存在");
        } else {
            m_error.reason = QStringLiteral("串口号无效");
        }
        return false;
    }
    m_error.devicePath = where.path;
    return openDevice(where.path);
}

QString SerialPortBase::read()
{
    // Pulls what the system already holds into m_pending first.
    charsAvailable();
    const QString out = m_pending.take(m_inputLen);
    if (!m_pending.isEmpty())
        postNotify(); // the rest raises another receive event, as with any waiting input
    return out;
}

void SerialPortBase::dropHandlers()
{
    m_onComm = nullptr;
    m_onError = nullptr;
    m_onReconnect = nullptr;
}

void SerialPortBase::received(const QByteArray &bytes)
{
    m_pending.add(bytes);
}

void SerialPortBase::postNotify()
{
    // Several posts before the queued call runs collapse into one notify.
    if (m_notifyPosted)
        return;
    m_notifyPosted = true;
    QMetaObject::invokeMethod(
        &m_context, [this] { notify(); }, Qt::QueuedConnection);
}

void SerialPortBase::notify()
{
    m_notifyPosted = false;
    // Checked when the call runs, since the port may have closed or been read empty after the
    // post.
    if (!isOpen() || m_pending.isEmpty() || !m_onComm)
        return;
    m_onComm(ComEvReceive);
}

void SerialPortBase::lost(const QString &reason)
{
    m_pending.clear();
    m_reconnect.start();
    if (m_onError)
        m_onError(reason);
}

void SerialPortBase::tryReconnect()
{
    if (isOpen()) {
        m_reconnect.stop();
        return;
    }
    const QString path = m_error.devicePath;
    // The timer repeats, so returning here simply tries again on the next tick.
    if (path.isEmpty() || !deviceMayBeBack(path))
        return;
    // After a success the timer keeps running; the next tick sees isOpen and stops it.
    if (openDevice(path)) {
        if (m_onReconnect)
            m_onReconnect();
    } else {
        m_reconnect.start(); // still not usable: look again in a second
    }
}

} // namespace bt
