#include "textlog/SwitchLog.h"

#include "platform/LineEnds.h"
#include "state/Session.h"

namespace bt
{

namespace
{

const QString kLogFolder = QStringLiteral("/logs");

// A name that is one file name on every system: path separators, characters a file name
// cannot hold and control characters become "_".
QString fileNamePart(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out = name.trimmed();
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            c = QChar(u'_');
    }
    if (out.startsWith(u'.'))
        out[0] = QChar(u'_');
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// Names the log in Label1, once; the log is not written again.
void failed(Session &f, const QString &why)
{
    SwitchLogState &log = f.switchLog;
    if (log.failed)
        return;
    log.failed = true;
    const QString caption = f.ui.Label1.caption();
    QString note = QStringLiteral("无法写入交换机记录 %1（%2），作业照常继续。").arg(log.path, why);
    if (!caption.isEmpty())
        note += QStringLiteral("\r\n") + caption;
    f.ui.Label1.setCaption(note);
}

} // namespace

void openSwitchLog(Session &f, const QString &name, const QString &first)
{
    closeSwitchLog(f);
    SwitchLogState &log = f.switchLog;
    const QString folder = f.files.path(kLogFolder);
    const QString stem = folder + u'/' + fileNamePart(name) + u'-' +
                         f.clock.localDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    log.path = stem + QStringLiteral(".txt");
    for (int n = 2; f.files.exists(log.path); ++n)
        log.path = stem + QStringLiteral("-%1.txt").arg(n);
    log.afterCr = false;
    log.failed = false;
    if (!f.files.makeFolder(folder)) {
        failed(f, QStringLiteral("无法创建文件夹 %1").arg(folder));
        return;
    }
    QString why;
    if (!f.appendLog(log.path, withCrLf(first, &log.afterCr), {}, &why))
        failed(f, why);
}

bool switchLogOpen(const Session &f)
{
    return !f.switchLog.path.isEmpty();
}

void switchLogWrite(Session &f, const QString &text)
{
    SwitchLogState &log = f.switchLog;
    if (log.path.isEmpty() || log.failed || text.isEmpty())
        return;
    QString why;
    if (!f.appendLog(log.path, withCrLf(text, &log.afterCr), {}, &why))
        failed(f, why);
}

void closeSwitchLog(Session &f)
{
    SwitchLogState &log = f.switchLog;
    if (log.path.isEmpty())
        return;
    QString why;
    // Appending nothing with a sync puts what was appended on the disk; it fails when the
    // held text could not be written.
    if (!log.failed && !f.files.append(log.path, QString(), &why))
        failed(f, why);
    log = SwitchLogState{};
}

void switchLogRefused(Session &f, const QString &path, const QString &why)
{
    // A log closed before is no longer named: its close said so.
    if (!f.switchLog.path.isEmpty() && path == f.switchLog.path)
        failed(f, why);
}

} // namespace bt
