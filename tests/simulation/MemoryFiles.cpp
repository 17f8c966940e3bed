/*
 * Implements Files for one simulated program over a shared in-memory Disk. Rewrites, appends and
 * atomic replaces go through write(), which applies the disk's full kinds and the program's
 * KillPoint before and after changing Disk::files. appendLog instead gathers text in m_held, which
 * reaches the disk only through flush(); reads and later writes to the same path flush it first,
 * and writeHeld flushes it all. Locks are Disk entries owned by the program number, dropped by
 * unlock and by the destructor, which does not flush m_held.
 */
#include "MemoryFiles.h"

#include "platform/TextCodec.h"

namespace bt::sim
{

// The file's name at the end of the path decides its kind, and names are tested before /logs/.
// Example: "/x/logs/macna.txt" is a Counter, while any other file under /logs/ is a SwitchLog.
FileKind kindOf(const QString &path)
{
    if (path.endsWith(QStringLiteral("/macna.txt")))
        return FileKind::Counter;
    if (path.endsWith(QStringLiteral("/macnamac.txt")))
        return FileKind::Report;
    if (path.endsWith(QStringLiteral("/macsent.txt")))
        return FileKind::Ledger;
    if (path.endsWith(QStringLiteral("/macskipped.txt")))
        return FileKind::Skipped;
    if (path.endsWith(QStringLiteral("/benchterm-id.txt")))
        return FileKind::Identity;
    if (path.contains(QStringLiteral("/logs/")))
        return FileKind::SwitchLog;
    return FileKind::Other;
}

// Other falls through to the shared return, so any value not named in the switch also reads
// "other".
const char *kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Counter:
        return "counter";
    case FileKind::Report:
        return "report";
    case FileKind::Ledger:
        return "ledger";
    case FileKind::Skipped:
        return "skipped rows";
    case FileKind::SwitchLog:
        return "switch log";
    case FileKind::Identity:
        return "identity";
    case FileKind::Other:
        break;
    }
    return "other";
}

// disk and kill are held by reference, so both must outlive this object.
MemoryFiles::MemoryFiles(Disk &disk, QString folder, int program, KillPoint &kill)
    : m_disk(disk), m_folder(std::move(folder)), m_program(program), m_kill(kill)
{
}

MemoryFiles::~MemoryFiles()
{
    // A program that ends, however it ends, holds no lock any more (a killed program's lock
    // is stale and taken over).
    for (auto it = m_disk.locks.begin(); it != m_disk.locks.end();) {
        if (it->second == m_program)
            it = m_disk.locks.erase(it);
        else
            ++it;
    }
}

// A path exists as a file in Disk::files or as a folder recorded by makeFolder.
bool MemoryFiles::exists(const QString &path) const
{
    return m_disk.files.count(path) || m_disk.folders.count(path);
}

ReadResult MemoryFiles::readText(const QString &path, qint64 maxBytes, ReadPart part) const
{
    // Held log text is flushed first, so a read sees what this program passed to appendLog. The
    // const_cast is needed because flush changes m_held and the disk.
    const_cast<MemoryFiles *>(this)->flush(path);
    ReadResult r;
    const auto it = m_disk.files.find(path);
    if (it == m_disk.files.end()) {
        r.error = QStringLiteral("文件不存在");
        return r;
    }
    QByteArray bytes = it->second;
    // When the file is too large, Whole refuses it and any other part keeps the last maxBytes
    // bytes. Example: 10 bytes with maxBytes 4 keeps bytes 6 to 9.
    if (bytes.size() > maxBytes) {
        if (part == ReadPart::Whole) {
            r.error = QStringLiteral("文件太大");
            return r;
        }
        bytes = bytes.right(maxBytes);
    }
    r.ok = true;
    bool clean = true;
    r.text = decodeFileBytes(bytes, &clean);
    // Bytes that did not decode cleanly still give an ok read, flagged as undecodable.
    r.undecodable = !clean;
    return r;
}

bool MemoryFiles::write(const QString &path, const char *how, const std::function<void()> &done,
                        QString *error)
{
    // Every write ticks, including one the full disk refuses, so a kill armed for the n-th write
    // strikes it either way.
    const bool killing = m_kill.tick(QStringLiteral("%1 %2").arg(QLatin1String(how), path));
    // A kill before the write leaves the disk untouched. With afterWrite, the write or the refusal
    // happens first and Killed follows.
    if (killing && !m_kill.afterWrite)
        throw Killed{};
    // The full set is checked by kind. Example: with Ledger full, the counter can still be
    // written.
    if (m_disk.full.count(kindOf(path))) {
        if (error)
            *error = QStringLiteral("磁盘已满");
        if (killing)
            throw Killed{};
        return false;
    }
    // done holds the change itself and runs only after both checks pass.
    done();
    if (killing)
        throw Killed{};
    return true;
}

bool MemoryFiles::rewrite(const QString &path, const QString &text, QString *error)
{
    flush(path);
    return write(
        path, "rewrite", [&] { m_disk.files[path] = encodeGb18030(text); }, error);
}

bool MemoryFiles::append(const QString &path, const QString &text, QString *error)
{
    // Held log text for this path lands before the new text, so the bytes keep the order they were
    // given in.
    flush(path);
    return write(
        path, "append", [&] { m_disk.files[path] += encodeGb18030(text); }, error);
}

// Holding text is not a disk write, so it neither ticks nor can kill. Only the full disk refuses
// it. Text and tail are stored already encoded, ready for flush.
bool MemoryFiles::appendLog(const QString &path, QStringView text, QStringView tail, QString *error)
{
    if (m_disk.full.count(kindOf(path))) {
        if (error)
            *error = QStringLiteral("磁盘已满");
        return false;
    }
    QByteArray &held = m_held[path];
    appendGb18030(held, text);
    appendGb18030(held, tail);
    return true;
}

void MemoryFiles::flush(const QString &path)
{
    const auto it = m_held.find(path);
    if (it == m_held.end())
        return;
    // path may be the held entry's own key: it goes with the entry.
    const QString file = it->first;
    const QByteArray bytes = std::move(it->second);
    m_held.erase(it);
    // Held bytes go straight onto the disk, with no tick and no full-disk check.
    m_disk.files[file] += bytes;
}

LogRefusals MemoryFiles::writeHeld()
{
    // Each flush erases the first entry, so the loop ends with every held path on disk. Nothing is
    // refused, so the result is empty.
    while (!m_held.empty())
        flush(m_held.begin()->first);
    return {};
}

LogRefusals MemoryFiles::closeHeld()
{
    return writeHeld();
}

bool MemoryFiles::replaceAtomically(const QString &path, const QString &text, QString *error)
{
    flush(path);
    return write(
        path, "replace", [&] { m_disk.files[path] = encodeGb18030(text); }, error);
}

// Always succeeds, even with every kind of file full.
bool MemoryFiles::makeFolder(const QString &path)
{
    m_disk.folders.insert(path);
    return true;
}

bool MemoryFiles::tryLock(const QString &path, QString *why)
{
    const auto it = m_disk.locks.find(path);
    // A free lock, or one this program already holds, is taken and taking it again succeeds. A
    // lock held by another program is refused, with that program's number in why. A killed
    // program's locks were dropped by its destructor, so they count as free.
    if (it == m_disk.locks.end() || it->second == m_program) {
        m_disk.locks[path] = m_program;
        return true;
    }
    if (why)
        *why = QStringLiteral("另一个程序（进程号 %1）正在使用").arg(it->second);
    return false;
}

void MemoryFiles::unlock(const QString &path)
{
    const auto it = m_disk.locks.find(path);
    // Only the owner's unlock removes the lock. Unlocking another program's lock, or a free path,
    // does nothing.
    if (it != m_disk.locks.end() && it->second == m_program)
        m_disk.locks.erase(it);
}

} // namespace bt::sim
