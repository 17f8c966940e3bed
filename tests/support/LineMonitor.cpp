/*
 * A background thread relays bytes between the pseudo-terminal's controlling side and the switch's
 * descriptor until the destructor sets the stop flag and joins it. Each pass reads the terminal
 * for up to 5 ms, then makes one read of the switch side. Both streams are appended under the
 * mutex, so the test thread can copy them at any time.
 */
#include "LineMonitor.h"

#include <poll.h>
#include <unistd.h>

namespace bt::test
{

namespace
{
void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else {
            // A failed or empty write waits up to 50 ms for the descriptor to take more, then
            // retries; the loop ends only when every byte is written.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
}
} // namespace

LineMonitor::LineMonitor(Pty &terminalSide, int switchFd)
    : m_terminal(terminalSide), m_switch(switchFd)
{
    m_thread = std::thread([this] { run(); });
}

LineMonitor::~LineMonitor()
{
    // The thread sees the flag at the top of its next pass; join waits for that pass to finish.
    m_stop = true;
    m_thread.join();
}

QByteArray LineMonitor::toSwitch() const
{
    std::lock_guard lock(m_mutex);
    return m_toSwitch;
}

QByteArray LineMonitor::fromSwitch() const
{
    std::lock_guard lock(m_mutex);
    return m_fromSwitch;
}

void LineMonitor::run()
{
    while (!m_stop) {
        const QByteArray down = m_terminal.readFor(5);
        if (!down.isEmpty()) {
            {
                std::lock_guard lock(m_mutex);
                m_toSwitch += down;
            }
            writeAll(m_switch, down);
        }
        char buf[4096];
        const ssize_t n = ::read(m_switch, buf, sizeof buf);
        if (n > 0) {
            const QByteArray up(buf, n);
            {
                std::lock_guard lock(m_mutex);
                m_fromSwitch += up;
            }
            m_terminal.write(up);
        }
    }
}

QList<QByteArray> linesOf(const QByteArray &stream)
{
    return stream.split('\n');
}

std::string visible(const QList<QByteArray> &lines)
{
    std::string out;
    for (const QByteArray &l : lines) {
        out += "  [";
        for (char c : l) {
            // Bytes below 0x20 become caret notation: 0x0D plus '@' gives 'M', so a carriage
            // return shows as ^M.
            if (static_cast<unsigned char>(c) < 0x20)
                out += "^" + std::string(1, char(c + '@'));
            else
                out += c;
        }
        out += "]\n";
    }
    return out;
}

} // namespace bt::test
