#pragma once
// The serial-port component on Qt SerialPort: COM N maps to a device path (PortMapping),
// the settings string to the line settings, bytes to text through one stateful GB18030
// decoder per open port. Every write is handed to the system at once (flushed), so a
// handler that blocks the event loop still sends; InBufferCount and Input first pull what
// the system already holds. The receive handler is called from the event loop whenever
// decoded characters wait, and again after a read that left some. A read error of a device
// that hung up, or a resource error, closes the port at once and is reported once; the port then
// checks every second whether the device is back and reopens it with the same settings (unless the
// program closes or opens the port itself first).

#include "platform/PortText.h"
#include "platform/SerialPort.h"

#include <QSerialPort>
#include <QStringEncoder>
#include <QTimer>

namespace bt
{

class QtSerialPort final : public SerialPort
{
public:
    QtSerialPort();
    ~QtSerialPort() override;

    bool open(const PortSettings &settings) override;
    int commPort() const override { return m_commPort; }
    QString settings() const override { return m_settings; }
    PortError lastError() const override { return m_error; }
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    QStringList availablePorts() const override;

    void write(const QString &text) override;
    void clearOutput() override;
    int bytesAvailable() override;
    QString read() override;

    void setCommHandler(std::function<void(int)> handler) override
    {
        m_onComm = std::move(handler);
    }
    void setErrorHandler(std::function<void(const QString &)> handler) override
    {
        m_onError = std::move(handler);
    }
    void setReconnectHandler(std::function<void()> handler) override
    {
        m_onReconnect = std::move(handler);
    }

    QString devicePath() const { return m_error.devicePath; }
    // The ports file (benchterm.ini) whose [ports] entries map COM numbers; read at each open.
    void setPortsFile(const QString &path) { m_portsFile = path; }

private:
    void pull();
    void postNotify();
    void notify();
    void onError(QSerialPort::SerialPortError error);
    bool openDevice(const QString &path);
    void tryReconnect();

    QSerialPort m_port;
    QStringEncoder m_encoder;
    PortText m_pending; // decoded characters not yet read
    int m_commPort = 0;
    int m_inputLen = 10240;
    QString m_settings = QStringLiteral("9600,n,8,1");
    QString m_portsFile;
    PortError m_error;
    bool m_notifyPosted = false;
    bool m_opening = false;
    bool m_waiting = false;
    std::function<void(int)> m_onComm;
    std::function<void(const QString &)> m_onError;
    std::function<void()> m_onReconnect;
    QTimer m_reconnect; // runs while a lost device is awaited
};

// "9600,n,8,1" into the port; false when the string is not a valid setting.
bool applySettings(QSerialPort &port, const QString &settings);

} // namespace bt
