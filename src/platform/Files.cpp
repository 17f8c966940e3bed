#include "Files.h"

#include "TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace bt
{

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

ReadResult DiskFiles::readText(const QString &path) const
{
    ReadResult r;
    QFileInfo info(path);
    if (info.isDir()) {
        r.error = QStringLiteral("是一个文件夹");
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        r.error = f.errorString();
        return r;
    }
    r.ok = true;
    r.text = decodeFileBytes(bytes);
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
} // namespace

bool DiskFiles::rewrite(const QString &path, const QString &text, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, f);
    const QByteArray bytes = encodeGb18030(text);
    if (f.write(bytes) != bytes.size())
        return fail(error, f);
    return true;
}

namespace
{
bool appendBytes(const QString &path, const QString &text, bool sync, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(error, f);
    const QByteArray bytes = encodeGb18030(text);
    if (f.write(bytes) != bytes.size() || !f.flush())
        return fail(error, f);
    if (sync && ::fsync(f.handle()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}
} // namespace

bool DiskFiles::append(const QString &path, const QString &text, QString *error)
{
    return appendBytes(path, text, true, error);
}

bool DiskFiles::appendLog(const QString &path, const QString &text, QString *error)
{
    return appendBytes(path, text, false, error);
}

bool DiskFiles::replaceAtomically(const QString &path, const QString &text, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, f);
    const QByteArray bytes = encodeGb18030(text);
    if (f.write(bytes) != bytes.size() || !f.flush())
        return fail(error, f);
    if (::fsync(f.handle()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return fail(error, f);
    return true;
}

DiskFiles::~DiskFiles() = default;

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

QString programFolder()
{
    const QByteArray dir = qgetenv("BENCHTERM_DIR");
    if (!dir.isEmpty())
        return QString::fromLocal8Bit(dir);
    return QCoreApplication::applicationDirPath();
}

} // namespace bt
