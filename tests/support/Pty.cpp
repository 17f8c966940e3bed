/*
 * Opens a pseudo-terminal pair in raw mode with a non-blocking controlling side and keeps the
 * device path for the program to open. Once close has run, or the constructor failed, the
 * descriptor is -1 and write and readFor return at once.
 */
#include "Pty.h"

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace bt::test
{

Pty::Pty()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    // A failure here leaves m_master at -1, so ok() is false and the other calls do nothing.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_path = QString::fromLocal8Bit(::ptsname(m_master));
    termios t{};
    if (::tcgetattr(m_master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty()
{
    close();
}

void Pty::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            break;
        }
    }
}

QByteArray Pty::readFor(int ms, const QByteArray &until)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (m_master >= 0) {
        const qint64 left = ms - t.elapsed();
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        // Polls in slices of at most 20 ms so `until` and the deadline are checked often; ms = 5
        // gives a single 5 ms poll.
        if (::poll(&p, 1, int(std::min<qint64>(left, 20))) > 0) {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
        }
        if (!until.isEmpty() && got.contains(until))
            break;
    }
    return got;
}

void Pty::close()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

} // namespace bt::test
