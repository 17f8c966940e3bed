#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace bt
{

namespace
{

// Whether this user may create files in the folder. Windows keeps the right in the folder's
// access list, which QFileInfo does not read (a folder under Program Files looks writable to
// it): there a file is made and removed to find out.
bool isWritableFolder(const QString &folder)
{
#ifdef _WIN32
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("benchterm-XXXXXX.tmp")));
    return probe.open();
#else
    return QFileInfo(folder).isWritable();
#endif
}

bool isInstalledBinFolder(const QString &folder)
{
    const QDir dir(folder);
    return dir.dirName() == QLatin1String("bin") &&
           QFileInfo::exists(
               dir.filePath(QStringLiteral("../share/applications/benchterm.desktop")));
}

} // namespace

ProgramFolder chooseProgramFolder(const ProgramFolderInputs &in)
{
    ProgramFolder f;
    if (!in.option.isEmpty()) {
        f.path = in.option;
        f.source = ProgramFolder::Source::Option;
        return f;
    }
    if (!in.environment.isEmpty()) {
        f.path = in.environment;
        f.source = ProgramFolder::Source::Environment;
        return f;
    }
    if (isWritableFolder(in.executableFolder) && !isInstalledBinFolder(in.executableFolder)) {
        f.path = in.executableFolder;
        f.source = ProgramFolder::Source::Executable;
        return f;
    }
    f.path = QDir(in.home).filePath(QStringLiteral("benchterm"));
    f.source = ProgramFolder::Source::Home;
    if (!QFileInfo(f.path).isDir()) {
        if (QDir().mkpath(f.path))
            f.created = true;
        else
            f.error = QStringLiteral("无法创建文件夹");
    }
    return f;
}

ProgramFolder programFolder(const QString &option)
{
    ProgramFolderInputs in;
    in.option = option;
    in.environment = QString::fromLocal8Bit(qgetenv("BENCHTERM_DIR"));
    in.executableFolder = QCoreApplication::applicationDirPath();
#ifdef _WIN32
    // The user's own application data folder: the benchterm folder goes there.
    in.home = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    if (in.home.isEmpty())
        in.home = QDir::homePath();
#else
    in.home = QDir::homePath();
#endif
    return chooseProgramFolder(in);
}

QString programFolderNote(const ProgramFolder &folder)
{
    switch (folder.source) {
    case ProgramFolder::Source::Executable:
        return QString();
    case ProgramFolder::Source::Option:
        return QStringLiteral("程序文件夹（--folder 指定）：%1").arg(folder.path);
    case ProgramFolder::Source::Environment:
        return QStringLiteral("程序文件夹（BENCHTERM_DIR 指定）：%1").arg(folder.path);
    case ProgramFolder::Source::Home:
        break;
    }
    if (!folder.error.isEmpty())
        return QStringLiteral("程序文件夹：%1（%2，脚本和记录文件无法保存）")
            .arg(folder.path, folder.error);
    return QStringLiteral("程序文件夹：%1%2（脚本、MAC 列表和记录文件都放在这里）")
        .arg(folder.path, folder.created ? QStringLiteral("（已新建）") : QString());
}

} // namespace bt
