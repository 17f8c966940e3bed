#pragma once
// The program folder on a disk held in memory, for the production-line simulation: files
// survive a program's death as they would on a real disk (what was appended and synced is
// there, what a log held back in memory is gone), locks belong to a program and go with it,
// writes of chosen kinds of file fail as on a full disk, and a program can be killed at its
// n-th write: the write is or is not done, then Killed is thrown out of the program.

#include "platform/Files.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <set>

namespace bt::sim
{

// The files the jobs write, by what a fault can hit.
enum class FileKind { Counter, Report, Ledger, Skipped, SwitchLog, Identity, Other };
FileKind kindOf(const QString &path);
const char *kindName(FileKind kind);

// One PC's disk: every folder on it.
struct Disk {
    std::map<QString, QByteArray> files;
    std::map<QString, int> locks; // lock path -> the program holding it
    std::set<FileKind> full;      // writes of these kinds fail
    std::set<QString> folders;
};

// Thrown out of a program at its kill point.
struct Killed {
};

// A program's death, armed: at the n-th write from now (a file write, or a write to the
// port, which the world counts through tick()).
struct KillPoint {
    long long left = -1; // writes before the one that kills; -1: not armed
    bool afterWrite = false;
    QString at; // what the killing write was, once it happened
    // Counts one write; true when this is the one that kills.
    bool tick(const QString &what)
    {
        if (left < 0)
            return false;
        if (left-- > 0)
            return false;
        at = what;
        return true;
    }
};

class MemoryFiles final : public Files
{
public:
    MemoryFiles(Disk &disk, QString folder, int program, KillPoint &kill);
    ~MemoryFiles() override;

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

private:
    // Every write goes through here: the full disk and the kill point.
    bool write(const QString &path, const char *how, const std::function<void()> &done,
               QString *error);
    void flush(const QString &path);

    Disk &m_disk;
    QString m_folder;
    int m_program;
    KillPoint &m_kill;
    std::map<QString, QByteArray> m_held; // what appendLog holds back, by path
};

} // namespace bt::sim
