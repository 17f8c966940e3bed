#pragma once
// The one check of a script file before any of its lines is sent (the mode buttons, the
// factory reset and the upgrade course all use it): a line goes out only up to its carriage
// return, and bytes that are not text would reach the switch as other characters.

#include "platform/Files.h"

#include <QString>

namespace bt
{

// Why the script cannot be sent, for the operator ("脚本文件 BIOS.txt 是空的"); empty when it
// can. `name` is how the operator knows the file (a name or a path).
QString scriptProblem(const ReadResult &read, const QString &name);

} // namespace bt
