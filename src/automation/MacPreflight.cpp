/*
 * Checks the rows still to be written in a MAC run before anything is sent, and builds the text
 * that tells the operator why a run is refused. macPreflight first refuses a run with no rows
 * left. It then runs checkMacRows on mactab, the report text that readMacReport fetched, and the
 * folder's ledger, and lets addRegistryFaults append rows the registry holds. Any fault leads to
 * refuse, which puts one text both on Label1 and in a message box. listLine, lineText and
 * lineClause turn 0-based rows into the list-file line numbers the operator reads.
 */
#include "automation/MacPreflight.h"

#include "automation/FactoryRegistry.h"
#include "state/Session.h"

#include <QHash>

namespace bt
{

namespace
{

// Rows at fault named in the message; the rest are counted.
constexpr size_t kNamedFaults = 10;
// An address or serial number longer than this is cut short in the message.
constexpr qsizetype kShownChars = 40;

// Only C0 controls and DEL count; characters from 0x80 upward are shown as they are.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// A field as the message shows it: control characters as "·", long texts cut short.
QString shown(const QString &text)
{
    // Cuts first, then masks, and decides on the ellipsis from the full length: a 45-character
    // serial shows 40 characters followed by "…".
    QString out = text.left(kShownChars);
    for (QChar &c : out) {
        if (isControl(c))
            c = QChar(u'·');
    }
    if (text.size() > kShownChars)
        out += QStringLiteral("…");
    return out;
}

// The rows of the list that hold each key, in row order.
using RowsByKey = QHash<QString, std::vector<long long>>;

// The first row other than row that holds key, or -1.
long long otherRow(const RowsByKey &rows, const QString &key, long long row)
{
    // Each vector is in row order, so the earliest other row comes back: with an address on rows 3
    // and 8, row 3 names row 8 and row 8 names row 3; a key only this row holds gives -1.
    const auto it = rows.constFind(key);
    if (it == rows.cend())
        return -1;
    for (const long long r : *it) {
        if (r != row)
            return r;
    }
    return -1;
}

QString faultLine(const MacRowFault &fault)
{
    return QStringLiteral("%1  序列号“%2”  MAC地址“%3”：%4")
        .arg(lineText(fault.line), shown(fault.serial), shown(fault.address),
             fault.reasons.join(QStringLiteral("；")));
}

// The three flags are gathered over every fault, the counted ones too, so the advice on report,
// ledger and registry appears even when the row causing it is not named. With 13 faults, 10 are
// listed and "另有 3 行" follows.
QString refusal(const Session &f, const std::vector<MacRowFault> &faults)
{
    QString text = QStringLiteral("MAC地址列表 %1 中有 %2 行不能使用，MAC导入升级没有开启，"
                                  "没有向交换机发送任何内容：\r\n")
                       .arg(f.files.path(file::macList))
                       .arg(faults.size());
    bool inReport = false;
    bool inLedger = false;
    bool inRegistry = false;
    for (size_t i = 0; i < faults.size(); ++i) {
        inReport = inReport || faults[i].inReport;
        inLedger = inLedger || faults[i].inLedger;
        inRegistry = inRegistry || faults[i].inRegistry;
        if (i < kNamedFaults)
            text += faultLine(faults[i]) + QStringLiteral("\r\n");
    }
    if (faults.size() > kNamedFaults)
        text += QStringLiteral("另有 %1 行有问题。\r\n").arg(faults.size() - kNamedFaults);
    text += QStringLiteral("（行号是 MACautro.txt 文件中的行号，文件的第一行为第 1 行。）\r\n"
                           "请改正 MACautro.txt 中的这些行后再按 Esc。");
    if (inReport || inLedger)
        text += QStringLiteral("\r\n报告文件 %1 和发送记录 %2 中的地址已经发送给交换机，不会再次"
                               "发送：请换用新的地址列表；或者跳过已经写过的行：把 macna.txt 改为"
                               "列表中在还没有写入的第一行之前的地址行数，再按 Esc。")
                    .arg(f.files.path(file::macReport), f.files.path(file::macSent));
    if (inRegistry)
        text += QStringLiteral("\r\n") + registryFaultsAdvice(f);
    return text;
}

// Label1 keeps the text after the message box closes.
void refuse(Session &f, const QString &text)
{
    f.ui.Label1.setCaption(text);
    f.msgBox(text, Buttons::Ok);
}

} // namespace

// Lines split at CR or at LF alone, so a CR LF leaves an empty piece with no tab, which is
// skipped. The key is macPairs of the text after the first tab. When one address appears twice,
// the first line's serial is kept.
QHash<QString, QString> reportedAddresses(const QString &report)
{
    QHash<QString, QString> out;
    qsizetype start = 0;
    const qsizetype n = report.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && report.at(end) != u'\r' && report.at(end) != u'\n')
            ++end;
        const QStringView line = QStringView(report).mid(start, end - start);
        const qsizetype tab = line.indexOf(u'\t');
        if (tab >= 0) {
            const QString pairs = macPairs(line.mid(tab + 1).trimmed().toString());
            if (!pairs.isEmpty() && !out.contains(pairs))
                out.insert(pairs, line.left(tab).toString());
        }
        // Steps past the single line-end character that stopped the scan.
        start = end + 1;
    }
    return out;
}

std::vector<MacRowFault> checkMacRows(const MacTable &table, const std::vector<long long> &lines,
                                      long long from, long long lmc, const QString &report,
                                      const MacLedger *ledger)
{
    const auto lineOf = [&lines](long long r) {
        return r >= 0 && size_t(r) < lines.size() ? lines[size_t(r)] : -1;
    };
    RowsByKey addressRows;
    RowsByKey serialRows;
    // Sized max(lmc, 0), so a negative lmc leaves both loops empty.
    std::vector<QString> pairsOf(size_t(std::max<long long>(lmc, 0)));
    // Every row of the list is indexed, those before from included, so a row to come still clashes
    // with a row already written.
    for (long long r = 0; r < lmc; ++r) {
        pairsOf[size_t(r)] = macPairs(table.at(r, 2));
        if (!pairsOf[size_t(r)].isEmpty())
            addressRows[pairsOf[size_t(r)]].push_back(r);
        const QString serial = table.at(r, 1).trimmed();
        if (!serial.isEmpty())
            serialRows[serial].push_back(r);
    }
    const QHash<QString, QString> reported = reportedAddresses(report);

    std::vector<MacRowFault> faults;
    for (long long r = std::max<long long>(from, 0); r < lmc; ++r) {
        MacRowFault fault;
        fault.row = r;
        fault.line = lineOf(r);
        fault.serial = table.at(r, 1);
        fault.address = table.at(r, 2);
        const QString &pairs = pairsOf[size_t(r)];
        // Duplicate, report and ledger checks run only on an address that macPairs accepts. One
        // row can gather several reasons, for example a repeated address and an empty serial.
        if (fault.address.isEmpty()) {
            fault.reasons << QStringLiteral("没有MAC地址");
        } else if (pairs.isEmpty()) {
            fault.reasons << QStringLiteral("MAC地址格式不对（应为六组两位十六进制数，组间各一个"
                                            "分隔符，共 17 个字符，不能有其他字符）");
        } else {
            if (const long long other = otherRow(addressRows, pairs, r); other >= 0)
                fault.reasons << QStringLiteral("MAC地址与%1相同").arg(lineText(lineOf(other)));
            if (const auto it = reported.constFind(pairs); it != reported.cend()) {
                fault.inReport = true;
                fault.reasons
                    << QStringLiteral("MAC地址已写入过交换机（报告中序列号“%1”）").arg(shown(*it));
            }
            if (const SentRow *sent = ledger ? ledger->spentAs(fault.address) : nullptr) {
                fault.inLedger = true;
                fault.reasons << QStringLiteral("MAC地址已经发送过（发送记录中：%1序列号“%2”，%3）")
                                     .arg(lineClause(sent->line), shown(sent->serial),
                                          sent->sentAt);
            }
        }
        // Serials are compared after trimming, so " A1" and "A1" are the same serial; the message
        // still shows the untrimmed text.
        const QString serial = fault.serial.trimmed();
        if (serial.isEmpty())
            fault.reasons << QStringLiteral("没有序列号");
        else if (const long long other = otherRow(serialRows, serial, r); other >= 0)
            fault.reasons << QStringLiteral("序列号与%1相同").arg(lineText(lineOf(other)));
        // Rows with no reason are dropped, so the result is in row order and holds only rows at
        // fault.
        if (!fault.reasons.isEmpty())
            faults.push_back(std::move(fault));
    }
    return faults;
}

bool readMacReport(Session &f, QString *report)
{
    const QString reportPath = f.files.path(file::macReport);
    report->clear();
    // No report yet counts as an empty report, and the run may go on; only a report that exists
    // and cannot be read refuses.
    if (!f.files.exists(reportPath))
        return true;
    const ReadResult r = f.files.readText(reportPath);
    if (!r.ok) {
        refuse(f, QStringLiteral("无法读取MAC报告文件 %1（%2），不能检查列表中的地址是否"
                                 "已经写入过交换机。\r\nMAC导入升级没有开启，没有向交换机"
                                 "发送任何内容。")
                      .arg(reportPath, r.error));
        return false;
    }
    *report = r.text;
    return true;
}

bool macPreflight(Session &f, const QString &report)
{
    const long long from = static_cast<long long>(f.mac.macna);
    const long long lmc = static_cast<long long>(f.mac.lmc);
    // Also covers an empty list (lmc 0). With macna 5 and lmc 5, the operator is told that all 5
    // rows are written.
    if (from >= lmc) {
        refuse(f, QStringLiteral(
                      "MAC地址列表 %1 的 %2 行地址都已写过（macna.txt 为 %3），没有要写入的行。\r\n"
                      "MAC导入升级没有开启，没有向交换机发送任何内容：这个列表已经"
                      "写完。新的列表请放到 MACautro.txt，并把 macna.txt 改为 0，"
                      "再按 Esc。")
                      .arg(f.files.path(file::macList))
                      .arg(lmc)
                      .arg(from));
        return false;
    }

    std::vector<MacRowFault> faults =
        checkMacRows(f.mac.mactab, f.mac.qrecLine, from, lmc, report, &f.macLedger);
    QString registryRefusal;
    // A registry that cannot be asked refuses with its own text alone, even when the local checks
    // found faults.
    if (!addRegistryFaults(f, from, lmc, faults, &registryRefusal)) {
        refuse(f, registryRefusal);
        return false;
    }
    if (faults.empty())
        return true;
    refuse(f, refusal(f, faults));
    return false;
}

QString macRowsLeft(const Session &f)
{
    // Clamped at 0 when macna runs past lmc. With lmc 12 and macna 4, 8 rows are left, from the
    // line of row 4 to the line of row 11.
    const long long left = std::max<long long>(
        static_cast<long long>(f.mac.lmc) - static_cast<long long>(f.mac.macna), 0);
    if (left == 0)
        return QStringLiteral("本次没有剩余要写入的行。");
    const long long first = listLine(f, static_cast<long long>(f.mac.macna));
    const long long last = listLine(f, static_cast<long long>(f.mac.lmc) - 1);
    if (left == 1)
        return QStringLiteral("本次还有 1 行要写入（%1）。").arg(lineText(first));
    return QStringLiteral("本次还有 %1 行要写入（%2至%3）。")
        .arg(left)
        .arg(lineText(first), lineText(last));
}

long long listLine(const Session &f, long long row)
{
    // Rows past lmc, or past qrecLine, give -1, as do the table entries past the loaded records.
    if (row < 0 || row >= static_cast<long long>(f.mac.lmc) || size_t(row) >= f.mac.qrecLine.size())
        return -1;
    return f.mac.qrecLine[size_t(row)];
}

QString lineText(long long line)
{
    // Lines up to 0 give "", so the messages simply leave out an unknown line.
    return line > 0 ? QStringLiteral("第 %1 行").arg(line) : QString();
}

QString lineClause(long long line)
{
    return line > 0 ? lineText(line) + u'，' : QString();
}

} // namespace bt
