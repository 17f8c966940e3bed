// The folder lock of the file layer: held by one owner at a time, taken over from a dead
// owner, and from a lock file that names no owner once it is a few seconds old. The logs:
// held open from their first append until closeHeld(), every append readable at once, and
// on the disk before a message box waits.

#include "platform/Files.h"
#include "fakes/Rig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

using namespace bt;

namespace
{

TEST(FolderLock, OneOwnerAtATimeAndAnUnnamedOldLockIsTakenOver)
{
    QTemporaryDir dir;
    DiskFiles first(dir.path()), second(dir.path());
    const QString lock = first.path(QStringLiteral("/macna.lock"));

    ASSERT_TRUE(first.tryLock(lock));
    EXPECT_TRUE(first.tryLock(lock)) << "the owner may ask again";
    QString why;
    EXPECT_FALSE(second.tryLock(lock, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("另一个程序"))) << why.toStdString();
    first.unlock(lock);
    ASSERT_TRUE(second.tryLock(lock));
    second.unlock(lock);

    // An empty lock file: fresh, it is respected; a few seconds old, it is taken over.
    {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    EXPECT_FALSE(first.tryLock(lock));
    {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                  QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(first.tryLock(lock));
}

// How many descriptors of this process have the file open.
#ifdef _WIN32
// Windows has no list of a process's descriptors: a file some handle holds open refuses an
// open that shares nothing with it. So this tells 1 (open, by one or more) or 0.
int openCount(const QString &path)
{
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ, 0,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return 0;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
}
#else
int openCount(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        n += QFileInfo(fds.filePath(fd)).symLinkTarget() == target ? 1 : 0;
    return n;
}
#endif

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A log is opened once and written out when it is closed, or at once when the program
// reads it; the file is closed after closeHeld() and made again if it went meanwhile.
TEST(Logs, HeldUntilClosedAndReadableAtOnceThroughTheProgram)
{
    QTemporaryDir dir;
    DiskFiles files(dir.path());
    const QString log = files.path(QStringLiteral("/110.txt"));
    const QString other = files.path(QStringLiteral("/switch.txt"));
    const QByteArray page = "\xB5\xDA\xD2\xBB\xD2\xB3\r\n"; // 第一页, GB18030

    ASSERT_TRUE(files.appendLog(log, u"第一页", u"\r\n")); // a page and its line end
    ASSERT_TRUE(files.appendLog(log, QStringLiteral("two\r\n")));
    ASSERT_TRUE(files.appendLog(other, QStringLiteral("x")));
    EXPECT_EQ(openCount(log), 1) << "one descriptor, kept for the next page";
    EXPECT_EQ(openCount(other), 1);
    const ReadResult read = files.readText(log);
    EXPECT_EQ(read.text, QStringLiteral("第一页\r\ntwo\r\n")) << "a read sees every append";
    ASSERT_TRUE(files.appendLog(log, QStringLiteral("three\r\n")));
    // Written out in the middle of a handler: on the disk, and still open for the next page.
    EXPECT_TRUE(files.writeHeld().empty());
    EXPECT_EQ(contents(log), page + "two\r\nthree\r\n");
    EXPECT_EQ(openCount(log), 1);

    files.closeHeld();
    EXPECT_EQ(openCount(log), 0);
    EXPECT_EQ(openCount(other), 0);
    EXPECT_EQ(contents(log), page + "two\r\nthree\r\n") << "written once";
    EXPECT_EQ(contents(other), QByteArray("x"));

    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(files.appendLog(log, QStringLiteral("four\r\n")));
    files.closeHeld();
    EXPECT_EQ(contents(log), QByteArray("four\r\n"));

    // Text enough to fill the buffer goes out without waiting for the close.
    const QString big(100000, u'z');
    ASSERT_TRUE(files.appendLog(log, big));
    EXPECT_EQ(contents(log).size(), 6 + big.size());
    files.closeHeld();

    // A device that refuses every write: the text waits, and the next append, which tries
    // it first, fails (its caller keeps its own text) while the refusal lasts.
    const QString full = QStringLiteral("/dev/full");
    QString refused;
    ASSERT_TRUE(files.appendLog(full, QStringLiteral("page one")));
    const LogRefusals atClose = files.closeHeld();
    ASSERT_EQ(atClose.size(), 1u) << "the refusal is said when it happens";
    EXPECT_EQ(atClose.front().path, full);
    EXPECT_FALSE(atClose.front().why.isEmpty());
    EXPECT_FALSE(files.appendLog(full, u"page two", u"\r\n", &refused));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_FALSE(files.appendLog(full, big)) << "still refused";
    EXPECT_EQ(files.writeHeld().size(), 1u);
    QString atSync;
    EXPECT_FALSE(files.append(full, QString(), &atSync)) << "a sync of refused text succeeded";
    EXPECT_FALSE(atSync.isEmpty());
    files.closeHeld();

    // A log that cannot be opened says why and holds nothing.
    QString why;
    EXPECT_FALSE(
        files.appendLog(files.path(QStringLiteral("/no/such/dir.txt")), QStringLiteral("y"), &why));
    EXPECT_FALSE(why.isEmpty());
}

// A message box may wait for minutes inside a handler: what the logs hold is on the disk
// while it waits, so a power cut then loses none of it.
TEST(Logs, OnTheDiskWhileABoxWaits)
{
    bt::fake::Rig rig;
    const QString log = rig.path(QStringLiteral("/logs/sn0001.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log).path()));
    ASSERT_TRUE(rig.files->appendLog(log, QStringLiteral("MAC address: 00:1a\r\n")));
    QByteArray whileOpen;
    rig.dialogs.whileOpen([&] { whileOpen = contents(log); });
    rig.session().msgBox(QStringLiteral("请注意"), Buttons::Ok);
    EXPECT_EQ(whileOpen, QByteArray("MAC address: 00:1a\r\n"));
}

} // namespace
