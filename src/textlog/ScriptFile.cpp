/*
 * Gives the first reason a read script cannot be sent, checked in order (read failure, empty text,
 * undecodable bytes, no carriage return), or an empty string.
 */
#include "textlog/ScriptFile.h"

namespace bt
{

QString scriptProblem(const ReadResult &read, const QString &name)
{
    if (!read.ok)
        return QStringLiteral("脚本文件 %1 无法读取（%2）").arg(name, read.error);
    if (read.text.isEmpty())
        return QStringLiteral("脚本文件 %1 是空的").arg(name);
    if (read.undecodable)
        return QStringLiteral("脚本文件 %1 含有不是文本（GB18030 或 UTF-8）的字节").arg(name);
    if (!read.text.contains(u'\r'))
        return QStringLiteral("脚本文件 %1 中没有以回车（CR LF）结尾的行").arg(name);
    return QString();
}

} // namespace bt
