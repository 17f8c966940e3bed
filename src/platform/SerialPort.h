#pragma once
// The serial port as the handlers use it: opened with its settings, written, read. One
// implementation drives a real tty through Qt SerialPort (platform/qt); the fake records
// every call with its virtual time (tests/fakes).
//
// Text mode: writes are encoded and reads decoded with GB18030; one decoder per open port
// keeps a double-byte character split across two reads whole. Counts are in characters.
//
// Nothing handed to write() is lost by clearOutput(): the line reaches the wire whole
// (the port lets what was written drain, with a bounded wait, and discards only what was
// never handed over).

#include <QString>
#include <QStringList>

#include <functional>

namespace bt
{

// Why an open failed, for the operator's message.
struct PortError {
    int commPort = 0;
    QString devicePath; // what was tried; empty when the number cannot be mapped
    QString reason;     // the system's words
    QString mappedBy{}; // BENCHTERM_COM<N> or the ports file, when the device was mapped
    // The device exists but this user may not open it (not in the device's group).
    bool permissionDenied = false;
    QString group{}; // the group that owns the device, when known
};

// What a port opens with.
struct PortSettings {
    int commPort = 0;                                // COM number; -1 when it does not fit
    QString settings = QStringLiteral("9600,n,8,1"); // baud, parity, data bits, stop bits
    int inputLen = 10240;                            // characters one read returns at most
};

class SerialPort
{
public:
    enum CommEvent { ComEvReceive = 2 };

    virtual ~SerialPort() = default;

    // Opens COM n with its line settings (text mode, no flow control, a receive event for
    // every character that arrives). False when the device cannot be opened; lastError()
    // says why. The settings are kept: commPort() and settings() report the last ones.
    virtual bool open(const PortSettings &settings) = 0;
    virtual int commPort() const = 0;
    virtual QString settings() const = 0;
    virtual PortError lastError() const = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The serial devices that exist on this machine, for the operator's message: by their
    // stable /dev/serial/by-id/ names with the device each points to now, where they have one.
    virtual QStringList availablePorts() const = 0;

    // Output: queue text for the device. Ignored while the port is closed.
    virtual void write(const QString &text) = 0;
    // OutBufferCount = 0.
    virtual void clearOutput() = 0;
    // InBufferCount: characters waiting (pulls what the system already holds first).
    virtual int charsAvailable() = 0;
    // Input: removes and returns the waiting characters, at most InputLen of them.
    virtual QString read() = 0;

    // OnComm: called with the event kind whenever characters arrive.
    virtual void setCommHandler(std::function<void(int commEvent)> handler) = 0;
    // Called once when an open port fails (adapter unplugged, peer gone); the port is
    // already closed by then. Until the program closes or opens the port itself, the port
    // watches for the same device to come back and then reopens it with the same settings.
    virtual void setErrorHandler(std::function<void(const QString &reason)> handler) = 0;
    // Called when the port reopened by itself after an error.
    virtual void setReconnectHandler(std::function<void()> handler) { (void)handler; }
};

// A write or clear of the output buffer that a closed port ignores.
inline void writeWhileOpen(SerialPort &port, const QString &text)
{
    if (port.isOpen())
        port.write(text);
}
inline void clearOutputWhileOpen(SerialPort &port)
{
    if (port.isOpen())
        port.clearOutput();
}

} // namespace bt
