#pragma once
// A pseudo-terminal opened by a test: the test holds the controlling side and plays the
// switch; the program opens the device path like a serial port. The device side is put
// into raw mode so bytes pass unchanged.

#include <QByteArray>
#include <QString>

namespace bt::test
{

class Pty
{
public:
    Pty();
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool ok() const { return m_master >= 0; }
    QString devicePath() const { return m_path; }
    // The controlling side's descriptor (non-blocking), for readers of their own.
    int masterFd() const { return m_master; }
    void write(const QByteArray &bytes);
    // Whatever arrives within the time (returns early once `until` has been seen, when given).
    QByteArray readFor(int ms, const QByteArray &until = QByteArray());
    // Closes the controlling side: the device goes away.
    void close();

private:
    int m_master = -1;
    QString m_path;
};

} // namespace bt::test
