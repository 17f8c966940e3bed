/*
 * Finds the C++ string literals in source text that hold Chinese ideographs and rebuilds the
 * guide's Markdown message table from them. stringLiterals walks each source with skipBlanks,
 * literalPrefix and readLiteral, and joins adjacent literals into one text. operatorMessages
 * filters those texts through hasChinese and kExclusions and drops repeats. rebuildTable turns
 * each message into a cell with tableCell and a place with areaOf, and carries over the
 * explanations it reads from the old table with cellsOf. Explanations are matched by exact cell
 * text, so any change to tableCell's output detaches every existing explanation.
 */
#include "MessageScan.h"

#include <QRegularExpression>
#include <QSet>

namespace guide
{

// An entry whose why contains "font" must equal a literal exactly; any other entry matches every
// literal that begins with its start text.
const QList<Exclusion> kExclusions = {
    {"微软雅黑", "a font name"},
    {"@微软雅黑", "a font name"},
    {"华文新魏", "a font name"},
    {"华文隶书", "a font name"},
    {"宋体", "a font name"},
    {"交换机准备台的串口控制台终端。", "the --help text (the guide's command line section)"},
    {"显示本帮助后退出。", "the --help text"},
    {"显示版本号后退出。", "the --help text"},
    {"程序文件夹（必须已经存在）。", "the --help text"},
    {"在网页浏览器中打开操作手册后退出。", "the --help text"},
};

namespace
{

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Skips blanks and comments from i; returns the new position.
qsizetype skipBlanks(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    while (i < n) {
        if (isSpace(s.at(i))) {
            ++i;
        } else if (s.mid(i, 2) == QLatin1String("//")) {
            while (i < n && s.at(i) != u'\n')
                ++i;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The length of a literal's prefix at i (u8, u, U, L, each optionally followed by R), when a
// string literal starts there after it; -1 otherwise.
qsizetype literalPrefix(const QString &s, qsizetype i, bool *raw)
{
    // Order matters: longer prefixes are tried before their own beginnings, and the empty prefix
    // comes last so a bare quote matches with length 0. For `u8"ab"`, "u8R" fails (the third
    // character is a quote), then "u8" matches and 2 is returned.
    static const QStringList prefixes = {QStringLiteral("u8R"), QStringLiteral("u8"),
                                         QStringLiteral("uR"),  QStringLiteral("UR"),
                                         QStringLiteral("LR"),  QStringLiteral("R"),
                                         QStringLiteral("u"),   QStringLiteral("U"),
                                         QStringLiteral("L"),   QString()};
    // A prefix is part of an identifier only when nothing identifier-like stands before it.
    if (i > 0 && (s.at(i - 1).isLetterOrNumber() || s.at(i - 1) == u'_'))
        return s.at(i) == u'"' ? 0 : -1;
    // Inside an identifier only a quote at i counts, so in `fooL"x"` the L is skipped and the
    // literal is then found at its quote on the next step.
    for (const QString &p : prefixes) {
        if (s.mid(i, p.size()) == p && i + p.size() < s.size() && s.at(i + p.size()) == u'"') {
            *raw = p.endsWith(u'R');
            return p.size();
        }
    }
    return -1;
}

// Reads the literal whose opening quote is at i; returns the position after it.
qsizetype readLiteral(const QString &s, qsizetype i, bool raw, QString *out)
{
    const qsizetype n = s.size();
    if (raw) {
        // i is the opening quote; the delimiter runs from after it to '('. For R"x(a)b)x" the
        // closer is `)x"` and the text is `a)b`.
        const qsizetype open = s.indexOf(u'(', i + 1);
        if (open < 0)
            return n;
        const QString close = u')' + s.mid(i + 1, open - i - 1) + u'"';
        const qsizetype end = s.indexOf(close, open + 1);
        if (end < 0)
            return n;
        *out += s.mid(open + 1, end - open - 1);
        return end + close.size();
    }
    // Step past the opening quote; a newline does not end the literal, only an unescaped quote or
    // the end of the text.
    ++i;
    while (i < n && s.at(i) != u'"') {
        const QChar c = s.at(i);
        if (c != u'\\') {
            *out += c;
            ++i;
            continue;
        }
        // A backslash as the very last character is dropped and the scan ends.
        if (i + 1 >= n)
            return n;
        const QChar e = s.at(i + 1);
        i += 2;
        switch (e.unicode()) {
        case u'n':
            *out += u'\n';
            break;
        case u'r':
            *out += u'\r';
            break;
        case u't':
            *out += u'\t';
            break;
        case u'0':
            *out += QChar(0);
            break;
        // Reads every hex digit that follows, so "\x41" yields U+0041 and no digits at all yield
        // QChar(0).
        case u'x': {
            qsizetype end = i;
            while (end < n && QStringLiteral("0123456789abcdefABCDEF").contains(s.at(end)))
                ++end;
            *out += QChar(char16_t(s.mid(i, end - i).toUInt(nullptr, 16)));
            i = end;
            break;
        }
        // Takes exactly the next four characters as hex.
        case u'u': {
            *out += QChar(char16_t(s.mid(i, 4).toUInt(nullptr, 16)));
            i += 4;
            break;
        }
        case u'\n':
            break; // a line continued
        // Any other escaped character stands for itself, e.g. \" adds a quote.
        default:
            *out += e; // \" \\ \' \?
        }
    }
    // An unterminated literal ends at the end of the text.
    return i < n ? i + 1 : n;
}

} // namespace

QList<SourceText> stringLiterals(const QString &source, const QString &file)
{
    QList<SourceText> out;
    const QString &s = source;
    const qsizetype n = s.size();
    qsizetype i = 0;
    int line = 1;
    // lineAt is only called with rising positions, so each character is counted once over the
    // whole scan.
    qsizetype counted = 0; // line numbers are counted up to here
    const auto lineAt = [&](qsizetype p) {
        for (; counted < p; ++counted) {
            if (s.at(counted) == u'\n')
                ++line;
        }
        return line;
    };
    while (i < n) {
        const qsizetype next = skipBlanks(s, i);
        if (next != i) {
            i = next;
            continue;
        }
        const QChar c = s.at(i);
        // Character literals are skipped whole so the quote in '"' never opens a string; the scan
        // also stops at a newline, and the final ++i steps over the closing quote.
        if (c == u'\'') {
            // A character literal ('"' among them); a digit separator (1'000) is read the same
            // way and never holds a quote that matters.
            ++i;
            while (i < n && s.at(i) != u'\'' && s.at(i) != u'\n')
                i += s.at(i) == u'\\' ? 2 : 1;
            ++i;
            continue;
        }
        bool raw = false;
        const qsizetype prefix = literalPrefix(s, i, &raw);
        // Anything that does not start a literal, identifiers included, is passed one character at
        // a time.
        if (prefix < 0) {
            ++i;
            continue;
        }
        SourceText t;
        t.file = file;
        // The line of the first literal; joined literals keep it.
        t.line = lineAt(i);
        i = readLiteral(s, i + prefix, raw, &t.text);
        // Adjacent literals are one.
        for (;;) {
            const qsizetype after = skipBlanks(s, i);
            bool nextRaw = false;
            const qsizetype nextPrefix = after < n ? literalPrefix(s, after, &nextRaw) : -1;
            if (nextPrefix < 0)
                break;
            i = readLiteral(s, after + nextPrefix, nextRaw, &t.text);
        }
        out << t;
    }
    return out;
}

// Tests only the CJK Unified Ideographs block U+4E00–U+9FFF; a text holding only Chinese
// punctuation such as "。" does not count.
bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    }
    return false;
}

QList<SourceText> operatorMessages(const QMap<QString, QString> &files,
                                   QStringList *unusedExclusions)
{
    QList<SourceText> out;
    QSet<QString> seen;
    QSet<int> used;
    // QMap iterates in key order, so files come in path order and each file's texts in source
    // order.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        for (const SourceText &t : stringLiterals(it.value(), it.key())) {
            if (!hasChinese(t.text))
                continue;
            bool excluded = false;
            // The loop does not stop at the first match, so every exclusion that matches a text is
            // marked used.
            for (int e = 0; e < kExclusions.size(); ++e) {
                const QString start = QString::fromUtf8(kExclusions[e].start);
                const bool font = QString::fromUtf8(kExclusions[e].why).contains(u"font");
                if (font ? t.text == start : t.text.startsWith(start)) {
                    excluded = true;
                    used.insert(e);
                }
            }
            // The first occurrence of a text is kept and later repeats are dropped; excluded texts
            // never enter seen.
            if (excluded || seen.contains(t.text))
                continue;
            seen.insert(t.text);
            out << t;
        }
    }
    // Filled only when the caller passes a list.
    if (unusedExclusions) {
        for (int e = 0; e < kExclusions.size(); ++e) {
            if (!used.contains(e))
                *unusedExclusions << QString::fromUtf8(kExclusions[e].start);
        }
    }
    return out;
}

QString tableCell(const QString &message)
{
    // %1 to %99 become "…", e.g. "端口%1" gives "端口…".
    static const QRegularExpression placeholder(QStringLiteral("%\\d{1,2}"));
    QString text = message;
    text.replace(placeholder, QStringLiteral("…"));
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CR LF gives a single <br>; a lone CR or LF gives one too.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // the LF of CR LF makes the break
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("<br>");
        } else if (c == u'\t') {
            out += QStringLiteral("⇥");
        } else if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (QStringLiteral("\\`*_[]|#$~^").contains(c)) {
            out += u'\\';
            out += c;
        } else {
            out += c;
        }
    }
    // A cell's blanks at either end would vanish: show them.
    return QStringLiteral("“") + out + QStringLiteral("”");
}

QString areaOf(const QString &file)
{
    // The first entry whose part occurs anywhere in the path wins, and the match is
    // case-sensitive, so "app/main" does not match "app/MainWindow".
    static const QList<std::pair<const char *, const char *>> areas = {
        {"app/CommandLine", "命令行"},
        {"app/Guide", "命令行"},
        {"app/main", "启动"},
        {"app/MainWindow", "窗口"},
        {"platform/ProgramFolder", "启动"},
        {"platform/Files", "文件的原因"},
        {"platform/PortMapping", "打开串口"},
        {"platform/qt/QtSerialPort", "打开串口"},
        {"platform/win/WinSerialPort", "打开串口"},
        {"platform/SerialPortBase", "串口"},
        {"platform/PortText", "串口"},
        {"platform/LineSettings", "打开串口"},
        {"platform/TextCodec", "启动"},
        {"platform/qt/QtServices", "对话框按钮"},
        {"platform/postgres", "注册库"},
        {"session/PortSelection", "打开串口"},
        {"session/Form1", "串口"},
        {"session/Startup", "启动"},
        {"modes/ScriptSender", "出厂设置"},
        {"modes/ModeButtons", "按钮和脚本"},
        {"textlog/PagePrinter", "记录文件"},
        {"textlog/ScriptFile", "脚本"},
        {"textlog/SwitchLog", "交换机记录"},
        {"automation/UpgradeSequencer", "升级"},
        {"automation/FactoryRegistry", "注册库"},
        {"automation/Mac", "MAC导入"},
        {"state/Limits", "标题"},
        {"state/ControlMode", "按钮和脚本"},
    };
    for (const auto &[part, area] : areas) {
        if (file.contains(QString::fromUtf8(part)))
            return QString::fromUtf8(area);
    }
    // Otherwise the name of the file's own folder, e.g. "x/y/z.cpp" gives "y".
    return file.section(u'/', -2, -2);
}

namespace
{

// The cells of a Markdown table row, split at the bars no backslash escapes.
QStringList cellsOf(const QString &row)
{
    QStringList cells;
    QString cell;
    // "| a | b | c |" gives ["a", "b", "c"]: the leading bar is removed and an empty piece after
    // the last bar is dropped.
    QString r = row.trimmed();
    if (r.startsWith(u'|'))
        r.remove(0, 1);
    for (qsizetype i = 0; i < r.size(); ++i) {
        const QChar c = r.at(i);
        // An escaped character keeps its backslash, so the cell text equals what tableCell wrote.
        if (c == u'\\' && i + 1 < r.size()) {
            cell += c;
            cell += r.at(++i);
        } else if (c == u'|') {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.trimmed().isEmpty())
        cells << cell.trimmed();
    return cells;
}

} // namespace

TableResult rebuildTable(const QString &guide, const QList<SourceText> &messages)
{
    TableResult r;
    const qsizetype begin = guide.indexOf(kBegin);
    const qsizetype end = guide.indexOf(kEnd);
    // A missing kEnd gives -1, which is also below begin.
    if (begin < 0 || end < begin) {
        r.error = QStringLiteral("the guide has no message table (%1 … %2)").arg(kBegin, kEnd);
        return r;
    }
    const qsizetype bodyStart = begin + kBegin.size();
    QMap<QString, QString> explained;
    for (const QString &row : guide.mid(bodyStart, end - bodyStart).split(u'\n')) {
        const QStringList cells = cellsOf(row);
        // Only rows whose first cell opens with “ are read, which skips the header and separator
        // rows; unescaped bars inside an explanation split it into extra cells, and joining them
        // with " | " puts it back together.
        if (cells.size() >= 3 && cells[0].startsWith(QStringLiteral("“")))
            explained.insert(cells[0], cells.mid(2).join(QStringLiteral(" | ")));
    }

    QString table = QStringLiteral("\n\n| 消息 | 出处 | 含义和处理 |\n|---|---|---|\n");
    QSet<QString> cells;
    for (const SourceText &m : messages) {
        const QString cell = tableCell(m.text);
        // Messages that differ only in their %n parts collapse to one cell and keep the first
        // one's file and line.
        if (cells.contains(cell))
            continue; // messages that differ only in their inserted parts share a row
        cells.insert(cell);
        QString why = explained.value(cell);
        // A row still marked kToWrite counts as unexplained, just like a row that is absent.
        if (why.isEmpty() || why == kToWrite) {
            why = kToWrite;
            r.missing << QStringLiteral("%1:%2: %3").arg(m.file).arg(m.line).arg(m.text);
        }
        table += QStringLiteral("| %1 | %2 | %3 |\n").arg(cell, areaOf(m.file), why);
    }
    // Explanations whose cell no longer comes from the code are reported and left out of the new
    // table.
    for (auto it = explained.cbegin(); it != explained.cend(); ++it) {
        if (!cells.contains(it.key()))
            r.stale << it.key();
    }
    // Everything between the end of kBegin and the start of kEnd is replaced; the markers and the
    // text outside them are kept as they were.
    r.guide = guide.left(bodyStart) + table + u'\n' + guide.mid(end);
    return r;
}

} // namespace guide
