/*
 * Drives a console model behind a pseudo-terminal on the Qt event loop. Every wake-up source
 * (device-side read, the single-shot deadline timer, the signal socket, standard input) calls into
 * the model with the current elapsed time and then calls afterModel. afterModel drains the model's
 * output, notices, MAC records and result, and rearms the deadline timer. flushOutput hands
 * pending output to the master, spending a byte credit when throttled and waiting on the write
 * notifier otherwise. start must succeed before any of this runs, and finish is meant for after
 * the loop ends.
 */
#include "PtyDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace switchsim
{

namespace
{

// File-scope because a signal handler cannot reach the driver object: the handler writes to index
// 1, and onSignal reads index 0.
int g_signalPipe[2] = {-1, -1};

// Does only a single write of one byte, keeping errno, so the interrupted code sees its own errno;
// with the socket non-blocking, a byte that does not fit is dropped instead of blocking inside the
// handler.
extern "C" void forwardSignal(int signal)
{
    const int saved = errno;
    const char code = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &code, 1);
    errno = saved;
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

PtyDriver::PtyDriver(std::unique_ptr<ConsoleModel> model, DriverOptions options, QObject *parent)
    : QObject(parent), m_model(std::move(model)), m_options(std::move(options))
{
    // Single-shot because afterModel restarts it from the model's next deadline after every call
    // into the model.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_model->advance(now());
        afterModel();
    });
    // While throttled, a tick every 10 ms lets flushOutput spend the credit that has built up
    // since the last write.
    m_throttle.setInterval(10);
    connect(&m_throttle, &QTimer::timeout, this, &PtyDriver::flushOutput);
}

PtyDriver::~PtyDriver()
{
    removeLink();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyDriver::start()
{
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        m_error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(qt_error_string(errno));
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(::ptsname(m_master));
    m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(m_devicePath, qt_error_string(errno));
        return false;
    }
    // Raw from the start: a fresh pty echoes, which would hand our own output back to us
    // before a terminal has set the line up.
    termios t{};
    if (::tcgetattr(m_slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
    // Only the master is non-blocking; onReadable and flushOutput rely on EAGAIN instead of
    // waiting.
    setNonBlocking(m_master);

    if (!m_options.linkPath.isEmpty()) {
        const QFileInfo existing(m_options.linkPath);
        // Only a symlink is removed; any other file at the path stays, so QFile::link fails and
        // start returns false.
        if (existing.isSymLink())
            QFile::remove(m_options.linkPath);
        if (!QFile::link(m_devicePath, m_options.linkPath)) {
            m_error = QStringLiteral("cannot make the link %1").arg(m_options.linkPath);
            return false;
        }
        m_linked = true;
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyDriver::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Enabled by flushOutput only when unthrottled bytes could not all be written.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyDriver::flushOutput);

    // Times handed to the model count from here, so the first powerOn sees a value near 0;
    // afterModel then sends the boot output and arms the first deadline.
    m_clock.start();
    if (m_options.powerOnAtStart)
        m_model->powerOn(now());
    afterModel();
    return true;
}

void PtyDriver::watchSignals()
{
    // If the socket pair cannot be made, no handlers are installed and these signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    setNonBlocking(g_signalPipe[0]);
    setNonBlocking(g_signalPipe[1]);
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &PtyDriver::onSignal);
    struct sigaction action {
    };
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGUSR1, SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void PtyDriver::watchStdin()
{
    m_stdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdinNotifier, &QSocketNotifier::activated, this, &PtyDriver::onStdin);
}

void PtyDriver::finish()
{
    m_model->stop(now());
    afterModel();
}

void PtyDriver::onSignal()
{
    char code = 0;
    // Reads every queued byte: SIGUSR1 power-cycles the model, and any other forwarded signal
    // quits and leaves the rest unread.
    while (::read(g_signalPipe[0], &code, 1) == 1) {
        if (code == SIGUSR1) {
            m_model->powerCycle(now());
            afterModel();
        } else {
            QCoreApplication::quit();
            return;
        }
    }
}

void PtyDriver::onStdin()
{
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        // End of input (or a closed descriptor): keep running, stop listening.
        m_stdinNotifier->setEnabled(false);
        return;
    }
    // Partial lines wait in m_stdinLine: reads of "pow" then "er\nqu" run power once and keep "qu"
    // for the next read.
    m_stdinLine.append(buf, n);
    qsizetype end;
    while ((end = m_stdinLine.indexOf('\n')) >= 0) {
        const QByteArray word = m_stdinLine.left(end).trimmed();
        m_stdinLine.remove(0, end + 1);
        if (word == "power") {
            m_model->powerCycle(now());
            afterModel();
        } else if (word == "quit") {
            QCoreApplication::quit();
        } else if (!word.isEmpty()) {
            ::fprintf(stderr, "switchsim: unknown word on input (power, quit)\n");
        }
    }
}

void PtyDriver::onReadable()
{
    char buf[4096];
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n > 0) {
        m_model->receive(QByteArray(buf, n), now());
        afterModel();
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        m_readNotifier->setEnabled(false);
    }
}

void PtyDriver::afterModel()
{
    const QByteArray out = m_model->takeOutput();
    if (!out.isEmpty()) {
        m_pending += out;
        // A fresh throttle run starts with one byte of credit, so the first character goes out at
        // once instead of after a tick.
        if (m_options.speedBps > 0 && !m_throttle.isActive()) {
            m_throttleFrom = now();
            m_credit = 1;
            m_throttle.start();
        }
        flushOutput();
    }

    for (const QByteArray &notice : m_model->takeNotices())
        ::fprintf(stderr, "switchsim: %s\n", notice.constData());

    const QList<MacRecord> records = m_model->takeRecords();
    if (!records.isEmpty() && !m_options.recordPath.isEmpty()) {
        QFile file(m_options.recordPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            for (const MacRecord &r : records)
                file.write(r.serial + '\t' + r.mac + '\n');
            // fsync pushes each batch of records to disk before the next call into the model.
            file.flush();
            ::fsync(file.handle());
        } else {
            ::fprintf(stderr, "switchsim: cannot append to %s\n", qPrintable(m_options.recordPath));
        }
    }

    if (const std::optional<QByteArray> result = m_model->takeResult();
        result && !m_options.resultPath.isEmpty()) {
        // QSaveFile replaces the whole file only on commit; a failed open or short write leaves
        // the previous result in place.
        QSaveFile file(m_options.resultPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(*result) != result->size() ||
            !file.commit())
            ::fprintf(stderr, "switchsim: cannot write %s\n", qPrintable(m_options.resultPath));
    }

    if (const auto at = m_model->nextDeadline())
        m_deadline.start(int(std::max<qint64>(0, *at - now())));
    else
        m_deadline.stop();
}

void PtyDriver::flushOutput()
{
    qsizetype allowed = m_pending.size();
    if (m_options.speedBps > 0) {
        // Ten bits a character on the wire (start, eight data, stop).
        const qint64 t = now();
        // Ten bits per character gives speedBps/10000 characters per millisecond: at 9600 bps, 10
        // ms adds 9.6, 9 are allowed, and the 0.6 carries over.
        m_credit += double(t - m_throttleFrom) * m_options.speedBps / 10000.0;
        m_throttleFrom = t;
        allowed = std::min<qsizetype>(allowed, qsizetype(m_credit));
    }
    qsizetype done = 0;
    while (done < allowed) {
        const ssize_t n = ::write(m_master, m_pending.constData() + done, size_t(allowed - done));
        // A full device side gives n < 0 with EAGAIN; the unwritten tail stays in m_pending.
        if (n <= 0)
            break;
        done += n;
    }
    m_pending.remove(0, done);
    if (m_options.speedBps > 0) {
        m_credit -= double(done);
        // Credit is reset once the queue is empty so idle time cannot build up into a burst;
        // afterModel restarts the run with one byte.
        if (m_pending.isEmpty()) {
            m_throttle.stop();
            m_credit = 0;
        }
    }
    // The device side is full (nobody reading): wait until it drains.
    m_writeNotifier->setEnabled(!m_pending.isEmpty() && m_options.speedBps <= 0);
}

void PtyDriver::removeLink()
{
    if (!m_linked)
        return;
    const QFileInfo link(m_options.linkPath);
    // Removed only while it still points at this driver's device, so a link since taken over by
    // another process stays.
    if (link.isSymLink() && link.symLinkTarget() == m_devicePath)
        QFile::remove(m_options.linkPath);
    m_linked = false;
}

} // namespace switchsim
