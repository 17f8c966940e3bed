/*
 * Drives a Windows COM device through overlapped I/O. Opening parses the settings, opens the
 * device exclusively, applies the line settings and read time-outs, and starts one reader thread
 * per device. The reader adds input to a locked buffer and posts one wake-up through m_context; on
 * the event loop, pull takes the buffer and hands it on, and it turns a reader error into fail,
 * which closes the device. Encoded output collects in queued, and pumpOutput keeps one WriteFile
 * in flight at a time, with a bounded wait. Any part not yet written goes back in front of queued,
 * and m_output retries every 10 ms while a write is pending.
 */
#include "WinSerialPort.h"

#include "platform/LineSettings.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace bt
{

namespace
{
constexpr int kWriteWaitMs = 200; // bounded wait for the device to take a write

// The system's words for an error code.
QString systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
    // through the argument, hence &text cast to the buffer type; LocalFree releases it.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message;
    if (n > 0 && text)
        message = QString::fromWCharArray(text, int(n)).trimmed();
    if (text)
        LocalFree(text);
    // Codes the system has no words for still give a message that carries the number.
    if (message.isEmpty())
        message = QStringLiteral("系统错误 %1").arg(code);
    return message;
}

bool isTimeout(DWORD error)
{
    return error == ERROR_TIMEOUT || error == WAIT_TIMEOUT || error == ERROR_SEM_TIMEOUT;
}

// "COM12" as the system's device namespace reaches it (plain "COM12" only works up to COM9).
std::wstring deviceName(const QString &path)
{
    // "COM12" becomes "\\.\COM12"; a path that already starts with two backslashes is used
    // unchanged.
    const QString name =
        path.startsWith(QLatin1String("\\\\")) ? path : QStringLiteral("\\\\.\\") + path;
    return name.toStdWString();
}

void applyLineSettings(HANDLE handle, const LineSettings &s)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // If the current state cannot be read, nothing is changed and the device keeps its settings.
    if (!GetCommState(handle, &dcb))
        return;
    // The values go in without range checks; parseLineSettings decides what is accepted.
    dcb.BaudRate = DWORD(s.baud);
    dcb.ByteSize = BYTE(s.dataBits);
    switch (s.parity) {
    case LineSettings::Parity::None:
        dcb.Parity = NOPARITY;
        break;
    case LineSettings::Parity::Even:
        dcb.Parity = EVENPARITY;
        break;
    case LineSettings::Parity::Odd:
        dcb.Parity = ODDPARITY;
        break;
    case LineSettings::Parity::Mark:
        dcb.Parity = MARKPARITY;
        break;
    case LineSettings::Parity::Space:
        dcb.Parity = SPACEPARITY;
        break;
    }
    // Parity checking is switched on only when a parity bit is in use.
    dcb.fParity = s.parity != LineSettings::Parity::None;
    switch (s.stopBits) {
    case LineSettings::StopBits::One:
        dcb.StopBits = ONESTOPBIT;
        break;
    case LineSettings::StopBits::OneAndHalf:
        dcb.StopBits = ONE5STOPBITS;
        break;
    case LineSettings::StopBits::Two:
        dcb.StopBits = TWOSTOPBITS;
        break;
    }
    // No flow control, every byte passed through as it is.
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    // DTR and RTS are held on for the whole time the port is open.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fAbortOnError = FALSE;
    // A device that refuses some settings (a pseudo-terminal has no baud rate) works all the
    // same: the result is not checked.
    SetCommState(handle, &dcb);
}

} // namespace

struct WinSerialPort::Device {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE stop = nullptr;       // set: the reader ends
    HANDLE readEvent = nullptr;  // the reader's overlapped reads
    HANDLE writeEvent = nullptr; // the overlapped writes of the event loop's thread
    std::thread reader;

    std::mutex mutex; // guards received and readError
    QByteArray received;
    // Set only by the reader, read by pull; a non-zero value ends the reader.
    DWORD readError = 0;
    // True from the reader posting a wake-up until the event loop's handler clears it, so a burst
    // of reads posts one wake-up, not one per read.
    std::atomic<bool> wakePosted{false};

    // Output, used by the event loop's thread only.
    OVERLAPPED writeOv{};
    QByteArray inFlight; // handed to WriteFile, not yet reported done
    QByteArray queued;   // not yet handed over
    // True while a WriteFile on writeOv is pending; writeOv and inFlight must not change or be
    // freed until it completes.
    bool writing = false;

    // The reader must already be joined (closeDevice does so), because destroying a joinable
    // std::thread terminates the program.
    ~Device()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        for (HANDLE h : {stop, readEvent, writeEvent})
            if (h)
                CloseHandle(h);
    }

    void readLoop(const std::function<void()> &wake)
    {
        // Each read asks for at most 4096 bytes; with the time-outs set in openDevice a read
        // returns within about 100 ms even with no input, so stop is checked again often.
        std::vector<char> buffer(4096);
        for (;;) {
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
                return;
            OVERLAPPED ov{};
            ov.hEvent = readEvent;
            // The event is manual-reset, so it is reset before each read or the last completion
            // would look like this one's.
            ResetEvent(readEvent);
            DWORD n = 0;
            DWORD error = 0;
            if (!ReadFile(handle, buffer.data(), DWORD(buffer.size()), nullptr, &ov) &&
                GetLastError() != ERROR_IO_PENDING) {
                error = GetLastError();
            } else {
                HANDLE waitFor[2] = {readEvent, stop};
                // A wait that is not the read's event (stop set, or the wait failed) cancels the
                // read and waits for it to end, because ov and buffer live on this stack and must
                // not be written after return.
                if (WaitForMultipleObjects(2, waitFor, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    CancelIoEx(handle, &ov);
                    GetOverlappedResult(handle, &ov, &n, TRUE);
                    return;
                }
                // No waiting here: readEvent has already signalled completion.
                if (!GetOverlappedResult(handle, &ov, &n, FALSE))
                    error = GetLastError();
            }
            // The read's time-out ran out with nothing read: Wine reports it as an error,
            // Windows as a read of no bytes. Either way the device is fine.
            if (isTimeout(error))
                error = 0;
            if (n > 0) {
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    received.append(buffer.data(), qsizetype(n));
                }
                // exchange returns the old value, so only the first read since the last handled
                // wake-up posts one.
                if (!wakePosted.exchange(true))
                    wake();
            }
            if (error != 0) {
                // With stop set, the error comes from closeDevice cancelling the read and is not
                // reported.
                if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
                    return;
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    readError = error;
                }
                // Posted whatever wakePosted holds, so the error is sure to reach pull.
                wake();
                return;
            }
        }
    }
};

WinSerialPort::WinSerialPort() : m_encoder("GB18030")
{
    // While a write is pending, m_output ticks every 10 ms on m_context and checks it without
    // waiting.
    m_output.setInterval(10);
    QObject::connect(&m_output, &QTimer::timeout, &m_context, [this] { pumpOutput(0); });
}

WinSerialPort::~WinSerialPort()
{
    dropHandlers();
    closeDevice();
}

bool WinSerialPort::isOpen() const
{
    return m_device != nullptr;
}

bool WinSerialPort::openDevice(const QString &path)
{
    stopWaiting();
    closeDevice();
    // An invalid settings string leaves the port closed, with the reason set, before the device is
    // touched.
    const std::optional<LineSettings> line = parseLineSettings(m_settings);
    if (!line) {
        m_error.reason = QStringLiteral("串口参数“%1”无效").arg(m_settings);
        return false;
    }
    const std::wstring name = deviceName(path);
    // Share mode 0 opens the device exclusively; another program holding it gives access denied or
    // a sharing violation.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        m_error.reason = systemMessage(error);
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            m_error.reason = QStringLiteral("串口正被其他程序使用（%1）").arg(m_error.reason);
        return false;
    }
    auto device = std::make_shared<Device>();
    device->handle = handle;
    applyLineSettings(handle, *line);
    // A read ends 10 ms after the last byte, or after 100 ms in all; the multiplier 0 keeps the
    // total from growing with the buffer size. The write time-outs stay zero, so writes never time
    // out.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 10;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 100;
    SetCommTimeouts(handle, &timeouts);
    device->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    device->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    device->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // On failure the device goes out of scope, and its destructor closes the handle and every
    // event that was created.
    if (!device->stop || !device->readEvent || !device->writeEvent) {
        m_error.reason = systemMessage(GetLastError());
        return false;
    }
    device->writeOv.hEvent = device->writeEvent;
    // The reader wakes the event loop through m_context; a wake-up of a device closed since
    // finds another device (or none) and does nothing.
    Device *const which = device.get();
    const auto wake = [this, which] {
        QMetaObject::invokeMethod(
            &m_context,
            [this, which] {
                if (m_device.get() != which)
                    return;
                // Cleared before pull so that bytes arriving during pull post a fresh wake-up.
                which->wakePosted = false;
                pull();
            },
            Qt::QueuedConnection);
    };
    // The reader starts only once every event exists and writeOv is set up.
    device->reader = std::thread([which, wake] { which->readLoop(wake); });
    m_device = std::move(device);
    m_pending.reset();
    return true;
}

void WinSerialPort::closeDevice()
{
    // Stopped first so that no tick runs pumpOutput on a device that is closing.
    m_output.stop();
    if (!m_device)
        return;
    // m_device is emptied first, so queued wake-ups and later fail calls find no device; d keeps
    // the Device alive until the end of this function.
    const std::shared_ptr<Device> d = std::move(m_device);
    // stop ends the reader's wait; CancelIoEx with no OVERLAPPED cancels both the pending read and
    // a pending write.
    SetEvent(d->stop);
    CancelIoEx(d->handle, nullptr);
    if (d->reader.joinable())
        d->reader.join();
    // A cancelled write is waited for, so writeOv and inFlight outlive it before the Device is
    // freed.
    if (d->writing) {
        DWORD n = 0;
        GetOverlappedResult(d->handle, &d->writeOv, &n, TRUE);
    }
}

void WinSerialPort::close()
{
    stopWaiting();
    // A line already handed over gets its bounded time to reach the wire.
    pumpOutput(kWriteWaitMs);
    closeDevice();
    m_pending.clear();
}

QStringList WinSerialPort::availablePorts() const
{
    // With a null name, QueryDosDeviceW writes all device names as strings, each ended by a zero,
    // with an empty string last; on failure n is 0 and the list stays empty.
    std::vector<wchar_t> names(64 * 1024);
    const DWORD n = QueryDosDeviceW(nullptr, names.data(), DWORD(names.size()));
    QStringList ports;
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (DWORD i = 0; i < n && names[i] != 0;) {
        const QString name = QString::fromWCharArray(&names[i]);
        if (com.match(name).hasMatch())
            ports << name.toUpper();
        i += DWORD(wcslen(&names[i])) + 1;
    }
    // Sorts by the number after "COM", so COM2 comes before COM10.
    std::sort(ports.begin(), ports.end(), [](const QString &a, const QString &b) {
        return a.mid(3).toInt() < b.mid(3).toInt();
    });
    ports.removeDuplicates();
    return ports;
}

void WinSerialPort::write(const QString &text)
{
    if (!m_device)
        return;
    m_device->queued += m_encoder.encode(text);
    pumpOutput(kWriteWaitMs);
}

void WinSerialPort::clearOutput()
{
    // Everything written was handed over at once; what the device has not taken within the
    // bounded wait stays queued and follows as it takes it.
    pumpOutput(kWriteWaitMs);
}

void WinSerialPort::pumpOutput(int waitMs)
{
    // One deadline covers the whole loop, so waitMs bounds the total wait over all completions; 0
    // only checks.
    const QDeadlineTimer deadline(waitMs);
    while (m_device) {
        Device &d = *m_device;
        if (d.writing) {
            // Clamped at 0 because remainingTime can be negative.
            const DWORD left = DWORD(std::max<qint64>(0, deadline.remainingTime()));
            if (WaitForSingleObject(d.writeEvent, left) != WAIT_OBJECT_0) {
                // The tick later finishes this write with a wait of 0.
                m_output.start(); // the device is still taking it
                return;
            }
            DWORD n = 0;
            const bool ok = GetOverlappedResult(d.handle, &d.writeOv, &n, FALSE);
            const DWORD error = ok ? 0 : GetLastError();
            d.writing = false;
            // Example: 100 bytes in flight and 60 written puts the last 40 back in front of
            // queued, so the order is kept.
            d.queued.prepend(d.inFlight.mid(qsizetype(n)));
            d.inFlight.clear();
            if (!ok) {
                fail(systemMessage(error));
                return;
            }
        }
        if (d.queued.isEmpty()) {
            m_output.stop();
            return;
        }
        // Everything queued goes out in one WriteFile, and queued is left empty for later writes.
        d.inFlight = std::exchange(d.queued, QByteArray());
        ResetEvent(d.writeEvent);
        // Each write gets a fresh OVERLAPPED with the event attached again.
        d.writeOv = OVERLAPPED{};
        d.writeOv.hEvent = d.writeEvent;
        if (!WriteFile(d.handle, d.inFlight.constData(), DWORD(d.inFlight.size()), nullptr,
                       &d.writeOv) &&
            GetLastError() != ERROR_IO_PENDING) {
            const DWORD error = GetLastError();
            d.queued.prepend(std::exchange(d.inFlight, QByteArray()));
            fail(systemMessage(error));
            return;
        }
        // The loop then waits for this write within the same deadline.
        d.writing = true;
    }
}

void WinSerialPort::pull()
{
    if (!m_device)
        return;
    QByteArray bytes;
    DWORD error = 0;
    {
        const std::lock_guard<std::mutex> lock(m_device->mutex);
        // swap takes every byte received so far and empties the reader's buffer, keeping the lock
        // short.
        bytes.swap(m_device->received);
        error = m_device->readError;
    }
    // Bytes are handed on before an error is reported, so input read before the failure reaches
    // the handler.
    received(bytes);
    if (error != 0) {
        fail(systemMessage(error));
        return;
    }
    if (!m_pending.isEmpty())
        postNotify();
}

int WinSerialPort::charsAvailable()
{
    // pull runs first so the count includes bytes the reader has buffered but no wake-up has
    // delivered yet.
    pull();
    return int(m_pending.size());
}

void WinSerialPort::fail(const QString &reason)
{
    // Only the first failure of an open device closes it and calls lost; later calls find no
    // device.
    if (!m_device)
        return;
    closeDevice();
    lost(reason);
}

} // namespace bt
