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

#include "platform/PortText.h"
#include "platform/SerialPort.h"

#include <QObject>
#include <QStringEncoder>
#include <QTimer>

#include <atomic>
#include <memory>

namespace bt
{

class WinSerialPort final : public SerialPort
{
public:
    WinSerialPort();
    ~WinSerialPort() override;

    bool open(const PortSettings &settings) override;
    int commPort() const override { return m_commPort; }
    QString settings() const override { return m_settings; }
    PortError lastError() const override { return m_error; }
    void close() override;
    bool isOpen() const override;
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

    struct Device; // the open handle and its reader thread (WinSerialPort.cpp)

private:
    bool openDevice(const QString &path);
    void closeDevice();
    void pull();
    void postNotify();
    void notify();
    void fail(const QString &reason);
    // Hands queued output to the device, waiting at most waitMs for it to be taken.
    void pumpOutput(int waitMs);
    void tryReconnect();

    QObject m_context; // queued calls from the reader thread run in the event loop through it
    std::shared_ptr<Device> m_device;
    PortText m_pending; // decoded characters not yet read
    QStringEncoder m_encoder;
    int m_commPort = 0;
    int m_inputLen = 10240;
    QString m_settings = QStringLiteral("9600,n,8,1");
    QString m_portsFile;
    PortError m_error;
    bool m_notifyPosted = false;
    std::function<void(int)> m_onComm;
    std::function<void(const QString &)> m_onError;
    std::function<void()> m_onReconnect;
    QTimer m_reconnect; // runs while a lost device is awaited
    QTimer m_output;    // runs while output waits for the device to take it
};

} // namespace bt
