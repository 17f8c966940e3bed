// Whether the registry's commits wait for a standby, from what a connection sees of the
// server's settings, and what the operator is told.

#include "platform/postgres/StandbyCheck.h"

#include <gtest/gtest.h>

namespace bt
{
namespace
{

// One table row: a label printed on failure, the settings a connection saw, and the CommitWait
// they must produce.
struct WaitCase {
    const char *name;
    StandbySettings seen;
    CommitWait wait;
};

TEST(StandbyCheck, CommitWaitFromTheSettings)
{
    const QString names = QStringLiteral("standby1");
    // Neighbouring cases differ in few fields. CommitOff and SyncStandbyStreaming differ only in
    // the first string, and RoleCannotSeeStates and NamedButOnlyAsync only in the last two
    // numbers.
    const WaitCase cases[] = {
        {"NoStandbyNamed", {QStringLiteral("on"), QString(), 1, 1, 0}, CommitWait::NotForStandby},
        {"CommitOff", {QStringLiteral("off"), names, 1, 1, 1}, CommitWait::NotForStandby},
        {"CommitLocal", {QStringLiteral("local"), names, 1, 1, 1}, CommitWait::NotForStandby},
        {"SyncStandbyStreaming", {QStringLiteral("on"), names, 1, 1, 1}, CommitWait::ForStandby},
        {"RemoteWrite", {QStringLiteral("remote_write"), names, 2, 2, 1}, CommitWait::ForStandby},
        {"RoleCannotSeeStates", {QStringLiteral("on"), names, 1, 0, 0}, CommitWait::ForStandby},
        {"NamedButNoSender", {QStringLiteral("on"), names, 0, 0, 0}, CommitWait::ForMissingStandby},
        {"NamedButOnlyAsync",
         {QStringLiteral("on"), names, 1, 1, 0},
         CommitWait::ForMissingStandby},
    };
    // The loop goes on after a failed case and names each case that failed.
    for (const WaitCase &c : cases)
        EXPECT_EQ(commitWait(c.seen), c.wait) << c.name;
}

TEST(StandbyCheck, TheOperatorIsToldWhenCommitsDoNotWaitOrCannotEnd)
{
    const QString where = QStringLiteral("host=db1,db2 dbname=benchterm_mac");
    // An empty notice means there is nothing to tell the operator.
    EXPECT_TRUE(
        standbyNotice({QStringLiteral("on"), QStringLiteral("s1"), 1, 1, 1}, where).isEmpty());
    // With no standby named, the notice must quote the connection text it was given and point to
    // the operations document.
    const QString async = standbyNotice({QStringLiteral("on"), QString(), 1, 1, 0}, where);
    EXPECT_TRUE(async.contains(where));
    EXPECT_TRUE(async.contains(QStringLiteral("提交不等待备用服务器")));
    EXPECT_TRUE(async.contains(QStringLiteral("docs/registry-operations.md")));
    // With a standby named but all three counts zero, the notice must say no synchronous standby
    // is online. The text is printed if it does not.
    const QString missing =
        standbyNotice({QStringLiteral("on"), QStringLiteral("s1"), 0, 0, 0}, where);
    EXPECT_TRUE(missing.contains(QStringLiteral("没有同步备用服务器在线")))
        << missing.toStdString();
}

} // namespace
} // namespace bt
