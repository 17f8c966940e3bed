#pragma once
// What the two system serial ports (Qt SerialPort on Linux, platform/qt; the Windows API,
// platform/win) share: the settings an open keeps, COM N mapped to a device (PortMapping) with
// the reason when it cannot be, the handlers, the received text (PortText) and the receive
// events, raised through the event loop once for all that waits; a lost device awaited and
// reopened every second with the same settings.
// A port calls received() when its device has handed over bytes, lost() when the open device
// failed; it opens, closes and answers isOpen() itself.

#include "platform/PortText.h"
#include "platform/SerialPort.h"

#include <QObject>
#include <QTimer>

namespace bt
{

class SerialPortBase : public SerialPort
{
public:
    SerialPortBase();
    ~SerialPortBase() override;

    bool open(const PortSettings &settings) override;
    int commPort() const override { return m_commPort; }
    QString settings() const override { return m_settings; }
    PortError lastError() const override { return m_error; }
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

    // The device the last open tried.
    QString devicePath() const { return m_error.devicePath; }
    // The ports file (benchterm.ini) whose [ports] entries map COM numbers; read at each open.
    void setPortsFile(const QString &path) { m_portsFile = path; }

protected:
    // Opens the device with m_settings; on failure sets m_error.reason (and what else it
    // knows) and returns false.
    virtual bool openDevice(const QString &path) = 0;
    // Whether the device of a lost port is there to try again (the port then tries).
    virtual bool deviceMayBeBack(const QString &path) const
    {
        (void)path;
        return true;
    }
    // The device handed over bytes: they are decoded, and a receive event follows.
    void received(const QByteArray &bytes);
    // The open device failed; the port is already closed. Tells the error handler once and
    // waits for the device to come back.
    void lost(const QString &reason);
    // A close or open by the program ends the wait for a lost device.
    void stopWaiting() { m_reconnect.stop(); }
    void postNotify();
    // A port being destroyed calls no handler any more.
    void dropHandlers();

    QObject m_context;  // queued calls run in the event loop through it
    PortText m_pending; // decoded characters not yet read
    QString m_settings = QStringLiteral("9600,n,8,1");
    PortError m_error;

private:
    void notify();
    void tryReconnect();

    int m_commPort = 0;
    int m_inputLen = 10240;
    QString m_portsFile;
    bool m_notifyPosted = false;
    std::function<void(int)> m_onComm;
    std::function<void(const QString &)> m_onError;
    std::function<void()> m_onReconnect;
    QTimer m_reconnect; // runs while a lost device is awaited
};

} // namespace bt
