#pragma once
// Text files in the program's folder. Every file is opened, read or written and closed
// within one call, except the logs written with appendLog: a log stays open from its first
// append until closeHeld(), which the session calls whenever its outermost handler returns,
// and what is appended to it goes to the system then, at writeHeld() (which the session
// calls once the oldest text held is half a second old, also inside a long handler), when
// 64 KB have gathered, or before the file is read or written otherwise. So a switch
// printing at full speed costs one open and a write or two per handler, not per page, and a
// kill loses at most the last second. Nothing stays open between handlers.
//
// Reading: UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), otherwise GB18030.
// The files the program reads are small; one bigger than the limit is refused (or, for the
// capture log, only its end is read) so that a wrong file cannot stall the program or fill
// its memory.
// Writing: GB18030; the callers put the CR LF line ends into the text themselves.
//
// DiskFiles is the real implementation (Qt Core only, so tests use it on a temporary
// folder); a test may subclass it to inject failures.

#include <QLockFile>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace bt
{

// The default limit of a text file read.
inline constexpr qint64 kMaxTextFileBytes = 16 * 1024 * 1024;

enum class ReadPart {
    Whole, // the whole file; a bigger file is not read (ok false, error says so)
    Tail,  // the last maxBytes of a bigger file, from the first line start in them
};

// Held log bytes the system refused: the log's path and the system's reason. The bytes stay
// held, to be tried again first at the log's next append.
struct LogRefusal {
    QString path;
    QString why;
};
using LogRefusals = std::vector<LogRefusal>;

struct ReadResult {
    bool ok = false;
    QString text;
    QString error; // the system's reason when !ok
    // Some bytes were neither UTF-8 nor GB18030 text; each reads as U+FFFD.
    bool undecodable = false;
};

class Files
{
public:
    virtual ~Files() = default;
    virtual QString folder() const = 0;
    // The folder followed by a literal that begins with "/" or "\": both name a file
    // inside the folder ("\MACautro.txt", "/BIOS.txt").
    QString path(const QString &literal) const;
    // Whether anything (a file, a folder) is at the path.
    virtual bool exists(const QString &path) const = 0;

    virtual ReadResult readText(const QString &path, qint64 maxBytes = kMaxTextFileBytes,
                                ReadPart part = ReadPart::Whole) const = 0;
    // Create or truncate, then write.
    virtual bool rewrite(const QString &path, const QString &text, QString *error = nullptr) = 0;
    // Append (creating the file when missing) and sync to the disk before returning: for
    // records that must survive a crash or a power cut. Held log bytes of the same file go
    // first; when the system refuses them, the append fails (appending nothing syncs a log).
    virtual bool append(const QString &path, const QString &text, QString *error = nullptr) = 0;
    // Append without waiting for the disk: for the capture log, written page by page while
    // a switch prints at full speed. The text may wait in memory until closeHeld(). A write
    // the system refused is retried first at the next append, which fails (and the caller
    // keeps its text) while the system still refuses it: nothing is lost or written twice.
    // The record is text followed by tail (a page and its line end): both go, or neither.
    virtual bool appendLog(const QString &path, QStringView text, QStringView tail,
                           QString *error = nullptr) = 0;
    bool appendLog(const QString &path, QStringView text, QString *error = nullptr)
    {
        return appendLog(path, text, {}, error);
    }
    // Hands what the logs appendLog holds have gathered to the system now; they stay open.
    virtual LogRefusals writeHeld() { return {}; }
    // Writes out and closes the logs appendLog holds.
    virtual LogRefusals closeHeld() { return {}; }
    // Replace the whole file atomically (temporary file, sync, rename).
    virtual bool replaceAtomically(const QString &path, const QString &text,
                                   QString *error = nullptr) = 0;

    // Makes the folder at path and the folders above it that are missing; true when it is
    // there afterwards.
    virtual bool makeFolder(const QString &path) = 0;

    // A lock shared by every process on this machine: true when this process now holds the
    // lock file at path (or already held it); otherwise false and, in why, who holds it.
    // A lock left by a process that died is taken over.
    virtual bool tryLock(const QString &path, QString *why = nullptr) = 0;
    virtual void unlock(const QString &path) = 0;
};

class DiskFiles : public Files
{
public:
    explicit DiskFiles(QString folder);
    QString folder() const override { return m_folder; }
    bool exists(const QString &path) const override;
    ReadResult readText(const QString &path, qint64 maxBytes = kMaxTextFileBytes,
                        ReadPart part = ReadPart::Whole) const override;
    bool rewrite(const QString &path, const QString &text, QString *error = nullptr) override;
    bool append(const QString &path, const QString &text, QString *error = nullptr) override;
    using Files::appendLog;
    bool appendLog(const QString &path, QStringView text, QStringView tail,
                   QString *error = nullptr) override;
    LogRefusals writeHeld() override;
    LogRefusals closeHeld() override;
    bool replaceAtomically(const QString &path, const QString &text,
                           QString *error = nullptr) override;
    bool makeFolder(const QString &path) override;
    bool tryLock(const QString &path, QString *why = nullptr) override;
    void unlock(const QString &path) override;
    ~DiskFiles() override;

private:
    QString m_folder;
    std::map<QString, std::unique_ptr<QLockFile>> m_locks;
    // A log appendLog holds: its descriptor (-1: closed) and the bytes not yet written.
    struct HeldLog {
        int fd = -1;
        QByteArray pending;
        bool failed = false; // the system refused the last write
        bool open(const QString &path, QString *error);
        bool flush(const QString &path, QString *error);
    };
    static constexpr qsizetype kLogBufferBytes = 64 * 1024;
    // Writes the held bytes of the file at path, if any; false (and the reason) when the
    // system refused them.
    bool flushHeld(const QString &path, QString *error = nullptr) const;
    LogRefusals writeHeld(bool close);
    mutable std::map<QString, HeldLog> m_heldLogs;
};

} // namespace bt
