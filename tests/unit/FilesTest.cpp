// The folder lock of the file layer: held by one owner at a time, taken over from a dead
// owner, and from a lock file that names no owner once it is a few seconds old.

#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
