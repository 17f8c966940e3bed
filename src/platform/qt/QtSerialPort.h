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

#include "platform/SerialPortBase.h"

#include <QSerialPort>
#include <QStringEncoder>

namespace bt
{

class QtSerialPort final : public SerialPortBase
{
public:
    QtSerialPort();
    ~QtSerialPort() override;

    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    QStringList availablePorts() const override;

    void write(const QString &text) override;
    void clearOutput() override;
    int charsAvailable() override;

private:
    bool openDevice(const QString &path) override;
    bool deviceMayBeBack(const QString &path) const override;
    void pull();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QStringEncoder m_encoder;
    bool m_opening = false;
    bool m_waiting = false;
};

// "9600,n,8,1" into the port; false when the string is not a valid setting.
bool applySettings(QSerialPort &port, const QString &settings);

} // namespace bt
