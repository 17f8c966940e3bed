#pragma once
// Runs a console model (the simulated switch, or a replayed log) behind a pseudo-terminal on the Qt
// event loop: reads what the terminal writes to the device side, wakes the model when its next
// deadline is due, carries its output to the terminal (optionally throttled to a baud rate) and
// appends each written MAC address to the record file (and a replay's result to its result file).
// Power cycles come from SIGUSR1 or the word `power` on standard input; SIGTERM and SIGINT end the
// event loop. Nothing here polls: every wake-up is a socket notifier or a timer with a deadline.

#include "ConsoleModel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace switchsim
{

struct DriverOptions {
    QString linkPath;   // symlink to the device path, removed on exit
    QString recordPath; // appended: serial number TAB MAC address LF
    QString resultPath; // replaced with the model's result whenever it changes
    int speedBps = 0;   // 0: unthrottled
    bool powerOnAtStart = true;
};

class PtyDriver : public QObject
{
    Q_OBJECT
public:
    PtyDriver(std::unique_ptr<ConsoleModel> model, DriverOptions options,
              QObject *parent = nullptr);
    ~PtyDriver() override;

    // Opens the pseudo-terminal and the link; false with a reason in `error()`.
    bool start();
    QString devicePath() const { return m_devicePath; }
    QString error() const { return m_error; }
    // Installs SIGUSR1, SIGTERM and SIGINT handlers that reach this driver.
    void watchSignals();
    void watchStdin();
    // The event loop has ended: the model says what it left unfinished.
    void finish();

private:
    qint64 now() const { return m_clock.elapsed(); }
    void afterModel();
    void flushOutput();
    void onReadable();
    void onSignal();
    void onStdin();
    void removeLink();

    std::unique_ptr<ConsoleModel> m_model;
    DriverOptions m_options;
    QElapsedTimer m_clock;
    QTimer m_deadline;
    QTimer m_throttle;
    qint64 m_throttleFrom = 0;
    double m_credit = 0;
    int m_master = -1;
    int m_slave = -1; // held open so the master never sees a hang-up between terminals
    QString m_devicePath;
    QString m_error;
    bool m_linked = false;
    QByteArray m_pending;
    QByteArray m_stdinLine;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QSocketNotifier *m_signalNotifier = nullptr;
    QSocketNotifier *m_stdinNotifier = nullptr;
};

} // namespace switchsim
