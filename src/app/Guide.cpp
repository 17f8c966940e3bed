/*
 * Finds the guide's start page by trying three paths relative to the executable folder, then
 * prints where it is and hands it to the desktop's opener as a detached process. A page that
 * cannot be found, or an opener that cannot be started, gives exit code 1 and a message on
 * standard error.
 */
#include "app/Guide.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace bt
{

QString guidePage(const QString &executableFolder)
{
    const QDir bin(executableFolder);
    // The candidates are tried in this order and the first one that is an existing file wins, so
    // an installed copy is preferred over a build tree's copy and over a guide folder beside the
    // program.
    for (const QString &candidate :
         {QStringLiteral("../share/benchterm/guide/index.html"),
          QStringLiteral("../guide/index.html"), QStringLiteral("guide/index.html")}) {
        const QFileInfo page(bin.filePath(candidate));
        // canonicalFilePath resolves the ".." steps, so the path that is printed and opened is
        // absolute.
        if (page.isFile())
            return page.canonicalFilePath();
    }
    return QString();
}

int openGuide(const QString &executableFolder)
{
    const QString page = guidePage(executableFolder);
    if (page.isEmpty()) {
        std::fputs(QStringLiteral("benchterm：找不到操作手册（%1/../share/benchterm/guide/"
                                  "index.html）。\n")
                       .arg(executableFolder)
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }
    std::fputs(QStringLiteral("操作手册：%1\n").arg(page).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
#ifdef Q_OS_WIN
    const QString opener = QStringLiteral("explorer");
    const QString target = QDir::toNativeSeparators(page);
#else
    const QString opener = QStringLiteral("xdg-open");
    const QString target = page;
#endif
    // Only a failure to start the opener counts. Whether the browser then shows the page is not
    // checked, so 0 means only that the request was made.
    if (!QProcess::startDetached(opener, {target})) {
        std::fputs(QStringLiteral("benchterm：无法启动 %1，请用网页浏览器打开上面的文件。\n")
                       .arg(opener)
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }
    return 0;
}

} // namespace bt
