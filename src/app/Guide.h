#pragma once
// The operator's guide that the package installs beside the program: where it is, and
// opening it in the desktop's web browser (benchterm --guide, the menu entry's action
// "操作手册").

#include <QString>

namespace bt
{

// The guide's start page for the program in executableFolder: the installed copy
// (<prefix>/bin -> <prefix>/share/benchterm/guide/index.html), the build tree's
// (build/src -> build/guide/index.html) or one in a guide folder beside the program (a
// Windows program folder); empty when there is none.
QString guidePage(const QString &executableFolder);

// Opens the guide with xdg-open (explorer on Windows); says on standard output where it is. Returns
// the exit code: 0 when the browser was asked to show it, 1 (with a message on standard error)
// otherwise.
int openGuide(const QString &executableFolder);

} // namespace bt
