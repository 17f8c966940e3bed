#pragma once
// The serial port on Windows, on the system's own communications API: COM N maps to a device
// name (PortMapping: COMN unless mapped), the settings string to the line settings (DCB),
// bytes to text through PortText. The device is opened overlapped; a reader thread of its
// own waits for input with its own event (read time-outs 10 ms between bytes, 100 ms in all)
// and hands what arrives to the event loop, which calls the receive handler. Every write is
// handed to the system at once and waited for a bounded time; what the device has not taken
// then stays queued here and follows as it takes it, so nothing handed over is lost. A read
// or write error of an open port closes it at once and is reported once; the port then tries
// every second to open the same device again with the same settings (unless the program
// closes or opens the port itself first).
//
// Windows only; the Linux program uses QtSerialPort (platform/qt) behind the same interface.

#include "platform/SerialPortBase.h"

#include <QStringEncoder>
#include <QTimer>

#include <memory>

namespace bt
{

class WinSerialPort final : public SerialPortBase
{
public:
    WinSerialPort();
    ~WinSerialPort() override;

    void close() override;
    bool isOpen() const override;
    QStringList availablePorts() const override;

    void write(const QString &text) override;
    void clearOutput() override;
    int charsAvailable() override;

    struct Device; // the open handle and its reader thread (WinSerialPort.cpp)

private:
    bool openDevice(const QString &path) override;
    void closeDevice();
    void pull();
    void fail(const QString &reason);
    // Hands queued output to the device, waiting at most waitMs for it to be taken.
    void pumpOutput(int waitMs);

    std::shared_ptr<Device> m_device;
    QStringEncoder m_encoder;
    QTimer m_output; // runs while output waits for the device to take it
};

} // namespace bt
