#pragma once
// Relays bytes both ways between the terminal's device (the controlling side of the
// pseudo-terminal it opened) and the simulated switch's device, on a thread of its own (the
// terminal blocks its thread while it pours a script), recording both streams. While it
// runs, it alone reads the pseudo-terminal.

#include "support/Pty.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace bt::test
{

class LineMonitor
{
public:
    LineMonitor(Pty &terminalSide, int switchFd);
    ~LineMonitor();
    LineMonitor(const LineMonitor &) = delete;
    LineMonitor &operator=(const LineMonitor &) = delete;

    QByteArray toSwitch() const;
    QByteArray fromSwitch() const;

private:
    void run();

    Pty &m_terminal;
    int m_switch;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QByteArray m_toSwitch;
    QByteArray m_fromSwitch;
};

// What the switch received, cut at its line feeds (a script's line ends reach it as the LF
// that begins the next line, so each entry is one command, led by any control character
// that came before it).
QList<QByteArray> linesOf(const QByteArray &stream);
// One line a row in brackets, control characters as ^X, for a failure's trace.
std::string visible(const QList<QByteArray> &lines);

} // namespace bt::test
