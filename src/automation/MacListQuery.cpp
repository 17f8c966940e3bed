#include "automation/MacListQuery.h"

#include "platform/LineEnds.h"
#include "state/Session.h"

#include <QHash>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <vector>

namespace bt
{

namespace
{

// How far after a key occurrence its line end is looked for.
constexpr qsizetype kForwardReach = 720;

// Calls found(p) for every 0-based position p where the l characters of t starting at p
// equal k. With l longer than k (a key with leading blanks) only the very end of the text
// can match, because a shorter remainder is all that is left there.
void forEachOccurrence(const QString &t, const QString &k, qsizetype l,
                       const std::function<void(qsizetype)> &found)
{
    const qsizetype n = t.size();
    if (l == k.size()) {
        if (k.isEmpty()) {
            for (qsizetype p = 0; p < n; ++p)
                found(p);
            return;
        }
        for (qsizetype p = t.indexOf(k); p >= 0; p = t.indexOf(k, p + 1))
            found(p);
        return;
    }
    if (!k.isEmpty() && n >= k.size() && t.endsWith(k))
        found(n - k.size());
}

// The list in lower case. Lists are nearly always plain ASCII, which is lowered directly;
// anything else takes the full Unicode rules.
QString lowered(const QString &text)
{
    QString out = text;
    QChar *c = out.data();
    for (qsizetype i = 0, n = out.size(); i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u >= 0x80)
            return text.toLower();
        if (u >= u'A' && u <= u'Z')
            c[i] = QChar(char16_t(u + 32));
    }
    return out;
}

// One stored occurrence: the characters [start, start + len) of the lower-case list text.
struct Span {
    qsizetype start = 0;
    qsizetype len = 0;
    bool operator==(const Span &) const = default;
};

struct Occurrences {
    qsizetype any = 0;         // key occurrences, dropped ones included
    qsizetype stored = 0;      // occurrences that stored a line (the entries of qline)
    std::vector<Span> prefix;  // entries taken from the start of the text (first line)
    std::vector<Span> between; // entries between two line ends
};

// Finds the line around each occurrence in one pass over the text: the carriage return
// before it and the first one at or after it (within the forward reach) are tracked as
// the occurrences move on. Repeated entries of one line are adjacent and kept once.
Occurrences collect(const QString &t, const QString &k, qsizetype l)
{
    Occurrences o;
    const qsizetype n = t.size();
    qsizetype scanned = 0; // characters examined for the carriage return before
    qsizetype before = -1; // last carriage return before the occurrence
    qsizetype after = -1;  // first carriage return at or after the occurrence (n: none)
    forEachOccurrence(t, k, l, [&](qsizetype p) {
        ++o.any;
        for (; scanned < p; ++scanned) {
            if (t.at(scanned) == u'\r')
                before = scanned;
        }
        if (after < p && after != n) {
            after = t.indexOf(u'\r', p);
            if (after < 0)
                after = n;
        }
        const bool nearEnd = after < n && after - p < kForwardReach;
        Span s;
        std::vector<Span> *into = nullptr;
        if (before < 0) {
            s = {0, nearEnd ? after : std::min(n, p + kForwardReach)};
            into = &o.prefix;
        } else if (nearEnd) {
            // The line after the CR LF before the key, up to the carriage return after it.
            s = {std::min(n, before + 2), std::max<qsizetype>(0, after - before - 2)};
            into = &o.between;
        } else {
            return; // the line goes on too far beyond the key
        }
        ++o.stored;
        if (o.stored > kMaxOccurrences)
            return;
        if (into->empty() || into->back() != s)
            into->push_back(s);
    });
    return o;
}

// The number of the text line (1 = the first) that holds position p: the lines of the text
// all end at CR LF here, as an editor shows the list file's lines.
struct LineNumbers {
    explicit LineNumbers(const QString &t)
    {
        for (qsizetype p = t.indexOf(u'\n'); p >= 0; p = t.indexOf(u'\n', p + 1))
            ends.push_back(p);
    }
    long long at(qsizetype p) const
    {
        return 1 + (std::lower_bound(ends.begin(), ends.end(), p) - ends.begin());
    }
    std::vector<qsizetype> ends;
};

// The distinct non-empty lines, each at the place of its last occurrence, with the line of
// the list file it was found on. Entries from the start of the text all come before the
// others and differ in length among themselves, so only a line between line ends can repeat
// one of them.
QStringList distinctLines(const QString &t, const Occurrences &o, std::vector<long long> *numbers)
{
    const LineNumbers lineOf(t);
    const QStringView text(t);
    auto view = [&](const Span &s) { return text.mid(s.start, s.len); };

    QHash<QStringView, size_t> last;
    QSet<qsizetype> lengths;
    for (size_t i = 0; i < o.between.size(); ++i) {
        last.insert(view(o.between[i]), i);
        lengths.insert(o.between[i].len);
    }

    QStringList lines;
    for (const Span &s : o.prefix) {
        if (s.len > 0 && !(lengths.contains(s.len) && last.contains(view(s)))) {
            lines << view(s).toString();
            numbers->push_back(1);
        }
    }
    for (size_t i = 0; i < o.between.size(); ++i) {
        const Span &s = o.between[i];
        if (s.len > 0 && last.value(view(s)) == i) {
            lines << view(s).toString();
            numbers->push_back(lineOf.at(s.start));
        }
    }
    return lines;
}

} // namespace

bool rewriteListing(Session &f, const QString &literal, const QString &text, QString *failures)
{
    QString why;
    if (f.files.rewrite(f.files.path(literal), text, &why))
        return true;
    if (failures)
        *failures += QStringLiteral("%1：%2\r\n").arg(f.files.path(literal), why);
    return false;
}

void reportListingFailures(Session &f, const QString &failures)
{
    if (failures.isEmpty())
        return;
    f.msgBox(QStringLiteral("以下清单文件无法写入，MAC地址列表照常加载，只是清单没有更新：\r\n") +
                 failures,
             Buttons::Ok);
}

double query1(Session &f, const QString &qqrs)
{
    const QString listPath = f.files.path(file::macList);
    const ReadResult list = f.files.readText(listPath);
    if (!list.ok) {
        f.msgBox(QStringLiteral("找不到或无法读取MAC地址列表文件 %1（%2）。\r\n"
                                "MAC导入升级没有开启：请把 MACautro.txt 放到程序文件夹后再按 "
                                "Esc。")
                     .arg(listPath, list.error),
                 Buttons::Ok);
        return kListRefused;
    }
    // Lines of a list end at CR LF, at LF or at CR alike; the query and the split cut
    // records at CR LF.
    f.mac.macListLineEndsChanged = false;
    if (!list.text.isEmpty())
        f.ui.RichTextBox2.setText(withCrLf(list.text, nullptr, &f.mac.macListLineEndsChanged) +
                                  QStringLiteral("\r\n"));
    else
        f.msgBox(QStringLiteral("请再打开文件！"), Buttons::Ok);

    f.ui.RichTextBox3.setText(QStringLiteral("\r\n"));
    QString failures;
    rewriteListing(f, file::macRecords, QStringLiteral("\r\r\n"), &failures);

    qsizetype lead = 0;
    while (lead < qqrs.size() && qqrs.at(lead) == u' ')
        ++lead;
    const QString key = qqrs.mid(lead).toLower();
    const QString t = lowered(f.ui.RichTextBox2.text());

    const Occurrences o = collect(t, key, qqrs.size());
    if (o.any > 0) {
        f.ui.RichTextBox1.setVisible(false);
        f.ui.RichTextBox2.setVisible(false);
        f.ui.RichTextBox3.setVisible(true);
    }
    if (o.stored > kMaxOccurrences) {
        reportListingFailures(f, failures);
        f.msgBox(QStringLiteral("目前，“%1”在MAC地址列表中出现了 %2 次，超过软件所设定的阀值："
                                "%3次。\r\n列表没有加载，MAC导入升级没有开启：请精简 "
                                "MACautro.txt 后重试。")
                     .arg(key)
                     .arg(o.stored)
                     .arg(kMaxOccurrences),
                 Buttons::Ok);
        return kListRefused;
    }

    std::vector<long long> numbers;
    const QStringList lines = distinctLines(t, o, &numbers);
    const qsizetype k = lines.size();
    if (k > kMaxListLines) {
        reportListingFailures(f, failures);
        f.msgBox(QStringLiteral("目前，记录行已经超过软件所设定的阀值：%1条（本次找到 %2 条）。"
                                "\r\n列表没有加载，MAC导入升级没有开启：请把 MACautro.txt "
                                "分成几份后重试。")
                     .arg(kMaxListLines)
                     .arg(k),
                 Buttons::Ok);
        return kListRefused;
    }

    QString result;
    qsizetype size = 4;
    for (const QString &line : lines)
        size += line.size() + 4;
    result.reserve(size);
    for (qsizetype r = 0; r <= k; ++r) {
        const QString rec = QStringLiteral("\t") + (r < k ? lines.at(r) : QString()) + u'\t';
        result += rec;
        result += QStringLiteral("\r\n");
        f.mac.qrec[size_t(r)] = rec;
        f.mac.qrecLine[size_t(r)] = r < k ? numbers[size_t(r)] : -1;
    }
    std::fill(f.mac.qrecLine.begin() + k + 1, f.mac.qrecLine.end(), -1);
    rewriteListing(f, file::macRecords, result, &failures);
    reportListingFailures(f, failures);
    f.ui.RichTextBox3.setText(result);
    f.mac.lmc = double(k);
    return double(k);
}

void richTextBox3DblClick(Session &f)
{
    f.ui.RichTextBox3.setVisible(false);
}

} // namespace bt
