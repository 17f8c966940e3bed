#pragma once
// The texts the program shows an operator, read from its own source, and the guide's table of
// them. The table's first two columns are made from the code (never typed by hand); only the
// third, what a message means and what to do, is written in the guide. A message with no
// explanation, a row whose message is gone from the code, or a table that differs from what
// the code makes is a fault the guide's test reports.
//
// A message is every C++ string literal of the source (adjacent literals joined, comments
// skipped) that holds a Chinese character, less the few texts no operator reads as a message
// (font names, the --help text), which kExclusions names with the reason.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace guide
{

struct SourceText {
    QString text;
    QString file; // as given to stringLiterals
    int line = 0; // of the first literal
};

// Every string literal of a C++ source, adjacent literals joined, escapes decoded.
QList<SourceText> stringLiterals(const QString &source, const QString &file);

// Whether the text holds a Chinese ideograph.
bool hasChinese(const QString &text);

struct Exclusion {
    const char *start; // the text, or its beginning
    const char *why;
};
extern const QList<Exclusion> kExclusions;

// The operator's messages of the source files (path relative to the source root -> text),
// each once, in file order then line order; *unusedExclusions gets exclusions that matched
// nothing.
QList<SourceText> operatorMessages(const QMap<QString, QString> &files,
                                   QStringList *unusedExclusions = nullptr);

// The message as the guide's table shows it: %1 … as "…", line ends as <br>, Markdown's
// special characters escaped.
QString tableCell(const QString &message);
// Where in the program a message of this file appears, as the guide's table names it.
QString areaOf(const QString &file);

inline const QString kBegin =
    QStringLiteral("<!-- 消息表开始：前两列由 benchterm-messages 从源代码生成 -->");
inline const QString kEnd = QStringLiteral("<!-- 消息表结束 -->");
inline const QString kToWrite = QStringLiteral("（待补充）");

struct TableResult {
    QString guide;       // the guide with the table made from the code
    QStringList missing; // messages without an explanation yet
    QStringList stale;   // rows of the guide whose message the code no longer has
    QString error;       // the guide has no table markers
};

// The guide text with its message table made anew from messages, keeping the explanations
// the guide holds for the messages still there.
TableResult rebuildTable(const QString &guide, const QList<SourceText> &messages);

} // namespace guide
