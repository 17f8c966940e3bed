/*
 * Starts the switch program, takes the first line it prints as a device path and opens that device
 * raw and non-blocking; if any step fails, m_fd stays -1 and ok() is false.
 */
#include "SwitchProcess.h"

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace bt::test
{

SwitchProcess::SwitchProcess(const QString &program, const QStringList &args)
{
    m_process.start(program, args);
    if (!m_process.waitForStarted(5000))
        return;
    // Waits until a whole line is buffered; 5 s with no output ends the wait, and the line read
    // may then be empty.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
    }
    m_path = QString::fromLocal8Bit(m_process.readLine().trimmed());
    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    termios t{};
    ::tcgetattr(m_fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_fd, TCSANOW, &t);
}

SwitchProcess::~SwitchProcess()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void SwitchProcess::signal(int sig)
{
    ::kill(pid_t(m_process.processId()), sig);
}

} // namespace bt::test
