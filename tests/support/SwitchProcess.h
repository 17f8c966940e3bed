#pragma once
// The simulated switch as a child process, for tests: starts the program with its
// arguments, reads the device path it prints first and opens that device raw, the way a
// terminal opens a serial port. The destructor stops the program (SIGTERM, then SIGKILL).

#include <QProcess>
#include <QString>
#include <QStringList>

namespace bt::test
{

class SwitchProcess
{
public:
    SwitchProcess(const QString &program, const QStringList &args);
    ~SwitchProcess();
    SwitchProcess(const SwitchProcess &) = delete;
    SwitchProcess &operator=(const SwitchProcess &) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    QProcess &process() { return m_process; }
    void signal(int sig);

private:
    QProcess m_process;
    QString m_path;
    int m_fd = -1;
};

} // namespace bt::test
