#pragma once
// The folders of an installed copy under a scratch root: usr/bin, the desktop entry in
// usr/share/applications (what marks usr/bin as an installed bin folder) and an empty home.

#include <QDir>
#include <QFile>

namespace bt::test
{

inline bool makeInstalledLayout(const QDir &root)
{
    if (!root.mkpath(QStringLiteral("usr/bin")) ||
        !root.mkpath(QStringLiteral("usr/share/applications")) ||
        !root.mkpath(QStringLiteral("home")))
        return false;
    QFile desktop(root.filePath(QStringLiteral("usr/share/applications/benchterm.desktop")));
    return desktop.open(QIODevice::WriteOnly);
}

} // namespace bt::test
