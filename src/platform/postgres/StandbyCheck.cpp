/*
 * Judges from the server's replication settings whether a commit waits for a synchronous standby,
 * then builds the operator's notice from that answer. commitWait decides from the settings alone,
 * and standbyNotice picks one of two messages, or none when a live synchronous standby confirms
 * commits.
 */
#include "StandbyCheck.h"

namespace bt
{

CommitWait commitWait(const StandbySettings &s)
{
    // Trimmed and lowercased, so a setting such as " Local " still counts as local.
    const QString level = s.synchronousCommit.trimmed().toLower();
    if (level == u"off" || level == u"local" || s.synchronousStandbyNames.trimmed().isEmpty())
        return CommitWait::NotForStandby;
    // Without WAL senders nothing can confirm a commit. A role that may not see the senders'
    // states is taken at the configuration's word.
    if (s.senders == 0 || (s.sendersShown > 0 && s.synchronous == 0))
        return CommitWait::ForMissingStandby;
    return CommitWait::ForStandby;
}

QString standbyNotice(const StandbySettings &s, const QString &where)
{
    switch (commitWait(s)) {
    case CommitWait::ForStandby:
        return QString();
    case CommitWait::NotForStandby:
        return QStringLiteral("注意：MAC地址注册库（%1）的提交不等待备用服务器"
                              "（synchronous_commit=%2，synchronous_standby_names=%3）。"
                              "主服务器故障切换时，最后的预留可能丢失，同一地址可能再次发出；"
                              "请设置同步备用服务器（见 docs/registry-operations.md）。")
            .arg(where, s.synchronousCommit,
                 s.synchronousStandbyNames.isEmpty() ? QStringLiteral("空")
                                                     : s.synchronousStandbyNames);
    case CommitWait::ForMissingStandby:
        return QStringLiteral("注意：MAC地址注册库（%1）要求同步备用服务器（%2），"
                              "但没有同步备用服务器在线：每次预留都要等到超时。"
                              "请让备用服务器上线，或在主服务器上清空 "
                              "synchronous_standby_names（见 docs/registry-operations.md）。")
            .arg(where, s.synchronousStandbyNames);
    }
    return QString();
}

} // namespace bt
