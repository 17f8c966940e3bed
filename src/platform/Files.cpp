#include "Files.h"

#include "TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <algorithm>

namespace bt
{

namespace
{
#ifdef _WIN32
// The C library's descriptors on Windows: binary (no LF to CR LF), not inherited; the path
// in UTF-16, so that any folder name works.
int openForAppend(const QString &path)
{
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                    _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
int syncToDisk(int fd)
{
    return ::_commit(fd);
}
#else
int openForAppend(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                  0666);
}
int syncToDisk(int fd)
{
    return ::fsync(fd);
}
#endif
} // namespace

QString Files::path(const QString &literal) const
{
    QString name = literal;
    while (name.startsWith(u'/') || name.startsWith(u'\\'))
        name.remove(0, 1);
    name.replace(u'\\', u'/');
    QString dir = folder();
    while (dir.endsWith(u'/') && dir.size() > 1)
        dir.chop(1);
    return dir + u'/' + name;
}

DiskFiles::DiskFiles(QString folder) : m_folder(std::move(folder)) {}

namespace
{

// Sizes as the operator's file manager shows them (1 MB = 1024 × 1024 bytes).
QString megabytes(qint64 bytes)
{
    const double mb = double(bytes) / (1024.0 * 1024.0);
    return mb == double(qint64(mb)) ? QString::number(qint64(mb)) : QString::number(mb, 'f', 1);
}

// The first line start at or after index 1 of bytes, where bytes[0] is the byte before the
// tail: just after a LF, or after a CR not followed by a LF. Neither a GB18030 nor a UTF-8
// character ever contains these bytes, so the cut never splits a character.
qsizetype firstLineStart(const QByteArray &bytes)
{
    for (qsizetype i = 1; i <= bytes.size(); ++i) {
        const char before = bytes.at(i - 1);
        if (before == '\n')
            return i;
        if (before == '\r' && (i == bytes.size() || bytes.at(i) != '\n'))
            return i;
    }
    return bytes.size();
}

} // namespace

bool DiskFiles::makeFolder(const QString &path)
{
    return QDir().mkpath(path);
}

bool DiskFiles::exists(const QString &path) const
{
    return QFileInfo::exists(path);
}

ReadResult DiskFiles::readText(const QString &path, qint64 maxBytes, ReadPart part) const
{
    flushHeld(path);
    ReadResult r;
    const QFileInfo info(path);
    if (info.isDir()) {
        r.error = QStringLiteral("是一个文件夹");
        return r;
    }
    if (!info.exists()) {
        r.error = QStringLiteral("文件不存在");
        return r;
    }
    // Opening a pipe or a device could wait for ever or never end.
    if (!info.isFile()) {
        r.error = QStringLiteral("不是普通文件");
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = info.isReadable() ? f.errorString() : QStringLiteral("没有读取权限");
        return r;
    }
    maxBytes = std::max<qint64>(0, maxBytes);
    const qint64 size = f.size();
    QByteArray bytes;
    if (size > maxBytes && part == ReadPart::Whole) {
        r.error = QStringLiteral("文件太大（%1 MB，最多 %2 MB）")
                      .arg(megabytes(size), megabytes(maxBytes));
        return r;
    }
    if (size > maxBytes) {
        // One byte before the tail tells whether the tail begins with a line.
        if (!f.seek(size - maxBytes - 1)) {
            r.error = f.errorString();
            return r;
        }
        bytes = f.read(maxBytes + 1);
        bytes.remove(0, firstLineStart(bytes));
    } else {
        // What the file held when its size was taken: never more than the limit.
        bytes = f.read(size);
    }
    if (f.error() != QFileDevice::NoError) {
        r.error = f.errorString();
        return r;
    }
    r.ok = true;
    bool clean = true;
    r.text = decodeFileBytes(bytes, &clean);
    r.undecodable = !clean;
    return r;
}

namespace
{
bool fail(QString *error, const QFileDevice &f)
{
    if (error)
        *error = f.errorString();
    return false;
}

// Writes the text (as GB18030) to an open file and hands it to the disk.
bool writeSynced(QFileDevice &f, const QString &text, QString *error)
{
    const QByteArray bytes = encodeGb18030(text);
    if (f.write(bytes) != bytes.size() || !f.flush())
        return fail(error, f);
    if (syncToDisk(f.handle()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}
} // namespace

bool DiskFiles::rewrite(const QString &path, const QString &text, QString *error)
{
    flushHeld(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, f);
    const QByteArray bytes = encodeGb18030(text);
    if (f.write(bytes) != bytes.size())
        return fail(error, f);
    return true;
}

bool DiskFiles::append(const QString &path, const QString &text, QString *error)
{
    if (!flushHeld(path, error))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(error, f);
    return writeSynced(f, text, error);
}

namespace
{
// Writes the bytes from the front, as far as the system takes them; returns how many went.
qsizetype writeOut(int fd, const QByteArray &bytes, QString *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = QString::fromLocal8Bit(strerror(n < 0 ? errno : ENOSPC));
            break;
        }
        done += n;
    }
    return done;
}
} // namespace

bool DiskFiles::HeldLog::open(const QString &path, QString *error)
{
    if (fd < 0)
        fd = openForAppend(path);
    if (fd < 0 && error)
        *error = QString::fromLocal8Bit(strerror(errno));
    return fd >= 0;
}

bool DiskFiles::HeldLog::flush(const QString &path, QString *error)
{
    // A log closed with bytes the system refused is opened again to try them.
    if (!pending.isEmpty() && open(path, error))
        pending.remove(0, writeOut(fd, pending, error));
    failed = !pending.isEmpty();
    return !failed;
}

bool DiskFiles::flushHeld(const QString &path, QString *error) const
{
    const auto held = m_heldLogs.find(path);
    return held == m_heldLogs.end() || held->second.flush(path, error);
}

bool DiskFiles::appendLog(const QString &path, QStringView text, QStringView tail, QString *error)
{
    HeldLog &log = m_heldLogs[path];
    if (!log.open(path, error)) {
        if (log.pending.isEmpty())
            m_heldLogs.erase(path);
        return false;
    }
    // What an earlier write left behind goes first; while the system refuses it, this text
    // is refused too (the caller keeps it), so nothing is lost and nothing written twice.
    if (log.failed && !log.flush(path, error))
        return false;
    // Encoded straight behind what waits: no copy of the page on its way.
    const qsizetype before = log.pending.size();
    appendGb18030(log.pending, text);
    appendGb18030(log.pending, tail);
    const qsizetype added = log.pending.size() - before;
    if (log.pending.size() >= kLogBufferBytes && !log.flush(path, error) &&
        log.pending.size() >= added) {
        // None of this text went out: refused. (Part of it went: the rest follows later.)
        log.pending.chop(added);
        log.failed = true;
        return false;
    }
    return true;
}

LogRefusals DiskFiles::writeHeld(bool close)
{
    LogRefusals refused;
    for (auto it = m_heldLogs.begin(); it != m_heldLogs.end();) {
        HeldLog &log = it->second;
        // What the system refuses now waits for the next append.
        QString why;
        if (!log.flush(it->first, &why))
            refused.push_back({it->first, why});
        if (close && log.fd >= 0) {
            ::close(log.fd);
            log.fd = -1;
        }
        it = close && log.pending.isEmpty() ? m_heldLogs.erase(it) : std::next(it);
    }
    return refused;
}

LogRefusals DiskFiles::writeHeld()
{
    return writeHeld(false);
}

LogRefusals DiskFiles::closeHeld()
{
    return writeHeld(true);
}

bool DiskFiles::replaceAtomically(const QString &path, const QString &text, QString *error)
{
    flushHeld(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, f);
    if (!writeSynced(f, text, error)) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return fail(error, f);
    return true;
}

DiskFiles::~DiskFiles()
{
    closeHeld();
}

bool DiskFiles::tryLock(const QString &path, QString *why)
{
    if (m_locks.count(path))
        return true;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    if (lock->tryLock(0)) {
        m_locks.emplace(path, std::move(lock));
        return true;
    }
    // A lock file that names no process (its owner died between creating and writing it)
    // can never be checked: once it is a few seconds old it is taken over.
    qint64 ownerPid = 0;
    QString ownerHost, ownerApp;
    if (lock->error() == QLockFile::LockFailedError &&
        !lock->getLockInfo(&ownerPid, &ownerHost, &ownerApp) &&
        QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) > 5 &&
        lock->removeStaleLockFile() && lock->tryLock(0)) {
        m_locks.emplace(path, std::move(lock));
        return true;
    }
    if (why) {
        qint64 pid = 0;
        QString host, app;
        if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &app))
            *why = QStringLiteral("另一个程序（进程号 %1）正在使用").arg(pid);
        else if (lock->error() == QLockFile::PermissionError)
            *why = QStringLiteral("没有权限创建锁文件 %1").arg(path);
        else
            *why = QStringLiteral("无法创建锁文件 %1").arg(path);
    }
    return false;
}

void DiskFiles::unlock(const QString &path)
{
    m_locks.erase(path);
}

} // namespace bt
