#include "automation/MacProgramming.h"

#include "automation/DeviceTexts.h"

#include "automation/BreakIn.h"
#include "automation/FactoryRegistry.h"
#include "automation/MacListQuery.h"
#include "automation/MacListSplit.h"
#include "automation/MacPreflight.h"
#include "state/MacAddress.h"
#include "state/Session.h"
#include "terminal/ReceivePath.h"
#include "textlog/LineSplitters.h"
#include "textlog/SwitchLog.h"

#include <algorithm>
#include <cmath>

namespace bt
{

namespace
{

using namespace device;

// The table row macna names, or -1 when it names none (MacTable reads "" there).
long long currentRow(const Session &f)
{
    if (!std::isfinite(f.mac.macna) || f.mac.macna < 0 || f.mac.macna >= MacTable::kRows)
        return -1;
    return static_cast<long long>(f.mac.macna);
}

bool macnaUsable(double macna)
{
    return std::isfinite(macna) && macna >= 0 && macna < MacTable::kRows &&
           std::floor(macna) == macna;
}

// Writes the counter file; the one place that does.
bool writeCounter(Session &f, double row, QString *why)
{
    return f.files.replaceAtomically(f.files.path(file::macRow),
                                     QString::number(qint64(row)) + QStringLiteral("\r\n"), why);
}

// Only one program at a time may hand out the rows of a folder's MAC list: the lock is held
// from switching MAC programming on until it goes off, and longer while the row held could
// not be written to the counter file.
void releaseMacLock(Session &f)
{
    if (f.mac.macnaUnsaved)
        return;
    f.files.unlock(f.files.path(file::macRowLock));
}

// The switch on the line is done with: no MAC command waits for its confirmation, and the
// next boot on the line is broken into again.
void switchDone(Session &f)
{
    f.mac.macbios = false;
    f.upgrade.clearOsBreakIn();
    f.mac.macConfirmation.disarm();
}

// Why MAC programming stops (or does not start); each reason says what goes with it.
enum class MacStop {
    // Switching on was refused or given up before the run began: the folder's lock and the
    // registry are let go, and MAC programming stays off.
    NotStarted,
    // The operator pressed Esc: also the switch's log closes, and a step still waiting in a
    // pass of events finds its run over. A command sent stays noted as awaiting its
    // confirmation until the next switch on.
    Esc,
    // The run is over (the list is done, a fault, a send refused): also the switch on the
    // line is done with.
    Over,
};

// The one way MAC programming goes off.
void stopMacRun(Session &f, MacStop reason)
{
    if (reason != MacStop::NotStarted)
        closeSwitchLog(f);
    releaseMacLock(f);
    releaseRegistry(f);
    f.mac.ctrlc = false;
    if (reason == MacStop::Over)
        switchDone(f);
    if (reason != MacStop::NotStarted)
        ++f.mac.macRunEpoch;
}

// The operator reads why in Label1 and in a message box.
void tell(Session &f, const QString &text)
{
    f.ui.Label1.setCaption(text);
    f.msgBox(text, Buttons::Ok);
}

// MAC programming does not start: the operator reads why.
void refuseStart(Session &f, const QString &text)
{
    stopMacRun(f, MacStop::NotStarted);
    tell(f, text);
}

// MAC programming stops in the middle of a run, its watchdog with it: the operator reads
// why. Returns true: the receive event ends here.
bool stopRun(Session &f, const QString &text)
{
    f.ui.Timer2.setEnabled(false);
    stopMacRun(f, MacStop::Over);
    tell(f, text);
    return true;
}

// Writes the row held to the counter file after a write of it failed; true once it is there.
bool saveHeldRow(Session &f, QString *why)
{
    if (!writeCounter(f, f.mac.macna, why))
        return false;
    f.mac.macnaUnsaved = false;
    return true;
}

// The switch shows its new address (or "OK") after its MAC command: count it, record it,
// go on. Returns true when the receive event ends here.
bool recordSwitch(Session &f, const QString &chunk)
{
    const SentRow sent = f.mac.macPending;
    f.ui.Timer2.setEnabled(false);
    f.ui.RichTextBox1.setText(QString());
    f.ui.surface.cls();
    f.mac.macna = double(sent.row) + 1;
    const QString n = QString::number(qint64(f.mac.macna));
    const QString line = lineText(sent.line);
    const QString serial = sent.serial;
    const QString address = sent.address;
    const QString reportLine = serial + u'\t' + address;

    // The counter goes first: should the program stop before anything else is written, a
    // report line may be missing but the next switch never gets this row again. The report,
    // the ledger and the registry follow; the switch's log comes last.
    QString counterWhy;
    const bool counted = writeCounter(f, f.mac.macna, &counterWhy);
    QString reportWhy;
    const bool reported = f.files.append(f.files.path(file::macReport),
                                         reportLine + QStringLiteral("\r\n"), &reportWhy);
    QString ledgerWhy;
    const bool journaled = f.macLedger.recordConfirmed(sent, &ledgerWhy);
    QString registryProblem;
    const bool confirmed = confirmAddress(f, address, reportLine, &registryProblem);
    // A switch confirmed before any break-in ("OK" at once) still gets its log.
    if (!switchLogOpen(f))
        openSwitchLog(f, serial, chunk);
    closeSwitchLog(f);

    const QString written = QStringLiteral("已写入%1的MAC地址：").arg(line);
    f.ui.window.setCaption(QStringLiteral("Orvella 串口通信  ") + written + address +
                           QStringLiteral("序列号为:") + serial);
    f.ui.Label1.setFontSize(20);
    f.ui.Label1.setCaption(written + address +
                           QStringLiteral("\r\n\r\n------序列号为:----------- --") + serial +
                           QStringLiteral("\r\n\r\n") + macRowsLeft(f));
    switchDone(f);
    f.mac.macnaUnsaved = !counted;

    if (!counted || !reported || !journaled || !confirmed) {
        QStringList problems;
        if (!counted)
            problems << QStringLiteral("MAC计数文件 %1 无法写入（%2）。它仍指向这个地址：按 Esc "
                                       "时程序先把 %3 写入 macna.txt，写入成功才继续；在此之前"
                                       "本程序一直占用这个文件夹的MAC地址列表。若要关闭程序，"
                                       "请先把 macna.txt 改为 %3。")
                            .arg(f.files.path(file::macRow), counterWhy, n);
        if (!reported)
            problems << QStringLiteral("报告文件 %1 无法写入（%2）：请把这一行手工补记到 "
                                       "macnamac.txt：%3\t%4。")
                            .arg(f.files.path(file::macReport), reportWhy, serial, address);
        if (!journaled)
            problems << QStringLiteral("发送记录 %1 无法写入（%2）。")
                            .arg(f.files.path(file::macSent), ledgerWhy);
        if (!confirmed)
            problems << registryProblem;
        const QString text = QStringLiteral("请注意：%1的MAC地址 %2（序列号 %3）已写入交换机，但")
                                 .arg(line, address, serial) +
                             problems.join(QStringLiteral("另外，")) +
                             QStringLiteral("\r\n已退出MAC模式！检查后按 Esc 可继续。");
        return stopRun(f, text);
    }

    if (f.mac.macna >= f.mac.lmc) {
        f.msgBox(
            QStringLiteral("请注意：MAC升级完毕，已退出MAC模式！如需继续升级MAC，请加载MAC地址。"),
            Buttons::Ok);
        stopMacRun(f, MacStop::Over);
        return true;
    }
    return false;
}

// "Boot]: ", the boot loader prompt: type the MAC command. Returns true when the receive event
// ends here (an unusable address, a run that went off, a record that could not be made).
bool sendAddress(Session &f, const QString &address, const QString &chunk)
{
    const long long row = currentRow(f);
    const QString serial = f.mac.mactab.at(row, 1);
    // A switch that sat at its boot loader had no break-in: its log starts here.
    if (!switchLogOpen(f))
        openSwitchLog(f, serial, chunk);
    f.receive.showEcho();
    const QString command =
        (f.ui.RichTextBox1.contains(kVersionTwo) ? QStringLiteral("M ") : QStringLiteral("m ")) +
        address;
    const std::vector<QString> lines = bsfunLines(f, command + QStringLiteral("\r\n"));
    f.ui.Timer2.setEnabled(true);
    f.ui.Label1.setCaption(QStringLiteral(" MAC 正在写入------"));
    const long long line = listLine(f, row);
    if (address.size() <= 16) {
        f.ui.Label1.setCaption(
            QStringLiteral("请注意：MAC地址错误或没有初始化文本，现已退出MAC模式！"));
        stopMacRun(f, MacStop::Over);
        return true;
    }

    const long long epoch = f.mac.macRunEpoch;
    f.doEvents();
    // What ran in the pass may have switched MAC programming off (and on again, with another
    // list), left machine control or moved the row: then this prompt is not this run's.
    if (!f.mac.ctrlc || !f.mode.ctrlb || f.mac.macbios || f.mac.macRunEpoch != epoch ||
        currentRow(f) != row || f.mac.mactab.at(row, 2) != address || !f.ui.MSComm1.isOpen()) {
        if (!f.mac.macbios)
            f.ui.Timer2.setEnabled(false);
        return true;
    }
    // A spent address never leaves again, whatever put the run back on this row.
    if (const SentRow *spent = f.macLedger.spentAs(address)) {
        return stopRun(
            f,
            QStringLiteral("没有向交换机发送MAC地址 %1：它已在 %2 发送过（%3序列号“%4”），"
                           "没有收到确认。\r\n已退出MAC模式！请按 Esc：程序会显示这一行，"
                           "请查看那台交换机后决定。线上这台交换机停在启动菜单，继续前请重启它。")
                .arg(address, spent->sentAt, lineClause(spent->line), spent->serial));
    }
    // Spent before sent: the row is recorded as sent, on the disk and in the registry, before
    // the command goes on the wire.
    SentRow sent;
    QString why;
    if (!f.macLedger.recordSent(f.macLedger.currentList(), row, line, serial, address, &sent,
                                &why)) {
        return stopRun(f, QStringLiteral("没有向交换机发送MAC地址 %1：发送记录 %2 无法写入（%3）。"
                                         "\r\n已退出MAC模式！交换机停在启动菜单，请检查磁盘后按 "
                                         "Esc，然后重启交换机。")
                              .arg(address, f.files.path(file::macSent), why));
    }
    if (QString refusal; !reserveAddress(f, sent, &refusal)) {
        // The command never went out: the ledger says so, so that the next Esc does not ask.
        QString ignored;
        f.macLedger.recordUnsent(sent, refusal.section(QStringLiteral("\r\n"), 0, 0), &ignored);
        // The switch waits at its prompt unprogrammed: the next run starts from its next
        // boot, not from this prompt.
        f.ui.RichTextBox1.setText(QString());
        return stopRun(f, refusal + QStringLiteral("交换机停在启动菜单，继续前请重启交换机。"));
    }
    f.mac.macPending = sent;
    f.mac.macConfirmation.arm(command, {macColonForm(address)}, {kMacOk}, {kBiosBooting});
    sendLines(f, lines, ClearAt::AfterWrite, QStringLiteral("\r\n"));
    f.mac.macbios = true;
    return false;
}

// The switch waits at its boot loader: the view's last "Boot]: " came after its last boot
// banner. A prompt from before the switch started again (or from the switch before it)
// says nothing of where the switch is now.
bool atBootPrompt(const Session &f)
{
    const qsizetype prompt = f.ui.RichTextBox1.lastIndexOf(kBootPrompt);
    return prompt >= 0 && prompt > f.ui.RichTextBox1.lastIndexOf(kBiosBooting);
}

// The counter file's row, or the row held when the file has gone missing or cannot be read.
double counterFileRow(Session &f)
{
    const ReadResult r = f.files.readText(f.files.path(file::macRow));
    if (!r.ok)
        return f.mac.macna;
    if (const std::optional<double> v = parseMacRow(r.text))
        return *v;
    return f.mac.macna;
}

// Writes the row held to "/macna.txt" when the last write of it failed. Returns false (and
// tells the operator) when it still cannot be written.
bool saveUnsavedCounter(Session &f)
{
    if (!f.mac.macnaUnsaved)
        return true;
    QString why;
    if (saveHeldRow(f, &why))
        return true;
    refuseStart(f,
                QStringLiteral("MAC计数文件 %1 仍然无法写入（%2）。\r\n"
                               "MAC导入升级没有开启：macna.txt 必须先写成 %3（已写完的地址行数），"
                               "以免同一MAC地址写入两台交换机。请检查磁盘后再按 Esc。")
                    .arg(f.files.path(file::macRow), why)
                    .arg(qint64(f.mac.macna)));
    return false;
}

QString unconfirmedText(const SentRow &s, size_t index, size_t count)
{
    QString text =
        QStringLiteral("MAC地址 %1 已经发送给一台交换机，但程序没有收到它的确认").arg(s.address);
    if (count > 1)
        text += QStringLiteral("（共 %1 个，这是第 %2 个）").arg(count).arg(index + 1);
    text += QStringLiteral("：\r\n%1  序列号“%2”  发送于 %3\r\n"
                           "这个地址不会再次发送。请在那台交换机的控制台上查看它的MAC地址"
                           "（重启它，启动信息中会显示）：若已是 %4，它已写好，请把“%2”和这个"
                           "地址补记到 macnamac.txt；若不是，它需要另一个新地址，请把它放到一边。"
                           "\r\n是：跳过这一行（记入 macskipped.txt），继续写入后面的行；"
                           "\r\n否：不开启MAC导入升级。")
                .arg(s.line > 0 ? QStringLiteral("MACautro.txt ") + lineText(s.line)
                                : QStringLiteral("（行号不详）"),
                     s.serial, s.sentAt, s.address);
    return text;
}

// The sends that no switch confirmed, from the ledger and from the registry: one the report
// holds was confirmed (only its ledger line was lost) and is recorded so; each other one is
// shown to the operator, who skips it or stops. Returns false when MAC programming must not
// start (the operator has been told why, or chose to stop).
bool settleUnconfirmed(Session &f, std::vector<SentRow> sends, const QString &report)
{
    const QHash<QString, QString> reported = reportedAddresses(report);
    std::vector<SentRow> open;
    for (const SentRow &s : sends) {
        const auto it = reported.constFind(macPairs(s.address));
        if (it == reported.cend() || *it != s.serial) {
            open.push_back(s);
            continue;
        }
        QString why;
        if (!f.macLedger.recordConfirmed(s, &why) ||
            !confirmAddress(f, s.address, s.serial + u'\t' + s.address, &why)) {
            refuseStart(f, QStringLiteral("MAC导入升级没有开启：无法记下MAC地址 %1 的确认（%2）。"
                                          "\r\n请检查后再按 Esc。")
                               .arg(s.address, why));
            return false;
        }
    }
    for (size_t i = 0; i < open.size(); ++i) {
        const SentRow &s = open[i];
        const QString text = unconfirmedText(s, i, open.size());
        f.ui.Label1.setCaption(text);
        if (f.msgBox(text, Buttons::YesNo, kAppTitle, DefaultButton::Second) != Answer::Yes) {
            refuseStart(f, QStringLiteral("MAC导入升级没有开启：MAC地址 %1（%2序列号“%3”）"
                                          "已发送，没有收到确认。查看那台交换机后再按 Esc。")
                               .arg(s.address, lineClause(s.line), s.serial));
            return false;
        }
        const QString reason = QStringLiteral("已发送，没有收到确认，操作员跳过");
        QString why;
        if (!f.macLedger.recordSkipped(s, reason, &why) ||
            !skipAddress(f, s.address, reason, &why)) {
            refuseStart(f,
                        QStringLiteral("MAC导入升级没有开启：无法记下跳过MAC地址 %1（序列号“%2”）"
                                       "（%3）。\r\n请检查后再按 Esc。")
                            .arg(s.address, s.serial, why));
            return false;
        }
    }
    if (!open.empty()) {
        // The switch on the line was given up with its row.
        f.upgrade.clearOsBreakIn();
        f.ui.RichTextBox1.setText(QString());
    }
    return true;
}

// The row the run starts at. The counter belongs to its list: for the list the folder's
// counter belongs to, the row never goes back (the larger of the file, the row held and the
// row after the last one spent); a new list starts at the row the counter file names (or
// after its last row spent, when the folder sent from it before). Returns false when the
// operator declined a new list.
bool chooseStartRow(Session &f, const QString &list, double fileRow, double *start)
{
    const double afterSpent = double(f.macLedger.lastSpentRow(list) + 1);
    const QString held = f.macLedger.currentList();
    if (list == held || held.isEmpty()) {
        *start = std::max({fileRow, afterSpent, f.mac.macna});
        return true;
    }
    *start = std::max(fileRow, afterSpent);
    const long long row = static_cast<long long>(*start);
    const long long rows = static_cast<long long>(f.mac.lmc);
    QString text =
        QStringLiteral("MAC地址列表 %1 是一个新的列表（与这个文件夹上次使用的列表不同）。"
                       "\r\n")
            .arg(f.files.path(file::macList));
    if (row < rows)
        text +=
            QStringLiteral("它将从%1开始写入（序列号“%2”，MAC地址 %3），本次共 %4 行。")
                .arg(lineText(listLine(f, row)), f.mac.mactab.at(row, 1), f.mac.mactab.at(row, 2))
                .arg(rows - row);
    else
        text += QStringLiteral("它的 %1 行地址都在起点之前，没有要写入的行。").arg(rows);
    text += QStringLiteral("\r\n起点取自 macna.txt（现在是 %1：从列表的第 %2 条地址开始）。要从"
                           "别的行开始，请按“取消”，把 macna.txt 改为那一行之前的地址行数"
                           "（从第一条地址开始就写 0），再按 Esc。已经发送过的地址不会再次写入："
                           "列表的每一行都会对照报告、发送记录和注册库检查。")
                .arg(row)
                .arg(row + 1);
    if (f.msgBox(text, Buttons::OkCancel, kAppTitle, DefaultButton::First) != Answer::Ok) {
        refuseStart(f, QStringLiteral("MAC导入升级没有开启：新的MAC地址列表没有开始。"));
        return false;
    }
    return true;
}

void macSwitchOn(Session &f)
{
    if (!f.mac.macnaProblem.isEmpty()) {
        refuseStart(f, QStringLiteral("MAC计数文件 %1 %2。\r\n"
                                      "MAC导入升级没有开启：请在 macna.txt 中写入列表中已经写完的"
                                      "地址行数（新列表写 0），然后重新启动程序。")
                           .arg(f.files.path(file::macRow), f.mac.macnaProblem));
        return;
    }
    QString holder;
    if (!f.files.tryLock(f.files.path(file::macRowLock), &holder)) {
        // The lock is another program's: refuseStart's release leaves it alone.
        refuseStart(
            f, QStringLiteral("MAC导入升级没有开启：%1 文件夹中的MAC地址列表%2。\r\n"
                              "同一时间只能有一个程序写入MAC地址，以免同一个地址写入两台交换机。"
                              "请先在另一个程序中退出MAC导入升级（按Esc）或关闭它，然后再试。")
                   .arg(f.files.folder(), holder));
        return;
    }
    if (!saveUnsavedCounter(f))
        return;
    // Another program may have programmed switches from this folder since this one started:
    // the ledger and the counter file are read again now that this program holds the lock.
    QString why;
    if (!f.macLedger.load(&why)) {
        refuseStart(f, QStringLiteral("MAC导入升级没有开启：无法读取发送记录 %1（%2），不能确定"
                                      "哪些MAC地址已经发送过。\r\n请检查后再按 Esc。")
                           .arg(f.files.path(file::macSent), why));
        return;
    }
    const double fileRow = counterFileRow(f);
    if (!macnaUsable(fileRow) || !macnaUsable(f.mac.macna)) {
        refuseStart(
            f, QStringLiteral("MAC计数文件 %1 中的数 %2 无效：它必须是 0 到 %3 之间的整数。\r\n"
                              "MAC导入升级没有开启：请把 macna.txt 改为列表中已经写完的地址行数"
                              "（新列表写 0），然后重新启动程序。")
                   .arg(f.files.path(file::macRow))
                   .arg(macnaUsable(fileRow) ? f.mac.macna : fileRow)
                   .arg(MacTable::kRows - 1));
        return;
    }
    std::vector<SentRow> unconfirmed = f.macLedger.unconfirmed();
    if (QString refusal; !registryReady(f, &unconfirmed, &refusal)) {
        refuseStart(f, refusal);
        return;
    }
    QString report;
    if (!readMacReport(f, &report)) {
        stopMacRun(f, MacStop::NotStarted);
        return;
    }
    if (!settleUnconfirmed(f, std::move(unconfirmed), report))
        return;
    if (query1(f, QStringLiteral("00")) == kListRefused) {
        stopMacRun(f, MacStop::NotStarted);
        f.ui.Label1.setCaption(QStringLiteral("MAC地址列表没有加载，MAC导入升级没有开启。"));
        return;
    }
    devision1(f);
    const QString list = listIdentity(f.mac.mactab, static_cast<long long>(f.mac.lmc));
    double start = 0;
    if (!chooseStartRow(f, list, fileRow, &start))
        return;
    f.mac.macna = start;
    if (!macPreflight(f, report)) {
        stopMacRun(f, MacStop::NotStarted);
        return;
    }
    // The counter file and the ledger say which list and row the folder is at.
    if (start != fileRow && !writeCounter(f, start, &why)) {
        refuseStart(f, QStringLiteral("MAC导入升级没有开启：MAC计数文件 %1 无法写入（%2）。\r\n"
                                      "请检查磁盘后再按 Esc。")
                           .arg(f.files.path(file::macRow), why));
        return;
    }
    if (list != f.macLedger.currentList() &&
        !f.macLedger.recordList(list, static_cast<long long>(start),
                                static_cast<long long>(f.mac.lmc), &why)) {
        refuseStart(f, QStringLiteral("MAC导入升级没有开启：发送记录 %1 无法写入（%2）。\r\n"
                                      "请检查磁盘后再按 Esc。")
                           .arg(f.files.path(file::macSent), why));
        return;
    }
    f.mac.ctrlc = true;
    f.mac.macbios = false;
    f.mac.macConfirmation.disarm();
    ++f.mac.macRunEpoch;
    // A log the upgrade course opened for the switch on the line ends here: from now on
    // the switch's text goes to its MAC log.
    closeSwitchLog(f);
    QString started = QStringLiteral("MAC开始导入升级！") + macRowsLeft(f);
    if (f.mac.macListLineEndsChanged)
        started += QStringLiteral("\r\n（MAC地址列表的行尾不是 CR LF，已按每行一条读入。）");
    f.ui.Label1.setCaption(started);
}

// The first value of "/macna.txt" as a number; 0 when the file is missing, unreadable,
// empty or does not start with a number. A file that exists but cannot be used is noted in
// macnaProblem, so that MAC programming is not started from row 0 by mistake.
double readCounterAtStart(Session &f)
{
    const QString path = f.files.path(file::macRow);
    f.mac.macnaProblem.clear();
    if (!f.files.exists(path))
        return 0;
    const ReadResult r = f.files.readText(path);
    if (!r.ok) {
        f.mac.macnaProblem = QStringLiteral("无法读取（%1）").arg(r.error);
        return 0;
    }
    const std::optional<double> v = parseMacRow(r.text);
    if (!v) {
        f.mac.macnaProblem =
            r.text.trimmed().isEmpty()
                ? QStringLiteral("文件是空的")
                : QStringLiteral("内容“%1”不是一个数").arg(r.text.trimmed().left(40));
        return 0;
    }
    return *v;
}

} // namespace

void loadMacCounter(Session &f)
{
    f.mac.macna = readCounterAtStart(f);
}

void macSwitch(Session &f, int &keyAscii)
{
    if (f.mac.ctrlc) {
        stopMacRun(f, MacStop::Esc);
        f.ui.Label1.setCaption(QString());
        f.ui.Label1.setFontSize(18);
        f.ui.Label1.setCaption(QStringLiteral("退出MAC导入升级！"));
        return;
    }
    keyAscii = 0;
    macSwitchOn(f);
}

bool macStep(Session &f)
{
    f.delay(3);
    const QString s = f.ui.MSComm1.isOpen() ? f.ui.MSComm1.read() : QString();
    chunkDisplay(f, s);

    // Only what the switch printed after its MAC command (and its echo) confirms it.
    if (f.mac.macbios) {
        switch (f.mac.macConfirmation.feed(s)) {
        case MacConfirmation::Outcome::Confirmed:
            return recordSwitch(f, s);
        case MacConfirmation::Outcome::Restarted:
            return stopRun(f,
                           QStringLiteral("交换机收到MAC地址 %1（%2序列号“%3”）后重新启动了，"
                                          "没有显示确认，这一行没有记录。\r\n已退出MAC模式！请按 "
                                          "Esc：程序会显示这一行，请查看那台交换机后决定。")
                               .arg(f.mac.macPending.address, lineClause(f.mac.macPending.line),
                                    f.mac.macPending.serial));
        case MacConfirmation::Outcome::Waiting:
            break;
        }
    }
    const QString address = f.mac.mactab.at(currentRow(f), 2);
    if (atBootPrompt(f) && !f.mac.macbios)
        return sendAddress(f, address, s);
    if (!f.mac.macbios && f.ui.RichTextBox1.contains(kBiosBooting) && !f.upgrade.rongchuoos) {
        openSwitchLog(f, f.mac.mactab.at(currentRow(f), 1), s);
        breakIn(f);
        f.upgrade.markOsBreakIn();
    }
    return false;
}

void timer2Tick(Session &f)
{
    f.ui.Label1.setCaption(QStringLiteral("MAC地址自动化写入中断，请检查重试！"));
    f.ui.Timer2.setEnabled(false);
}

bool macMayClose(Session &f)
{
    if (!f.mac.macnaUnsaved)
        return true;
    QString why;
    if (saveHeldRow(f, &why)) {
        releaseMacLock(f);
        return true;
    }
    const QString text =
        QStringLiteral("MAC计数文件 %1 仍然无法写入（%2）：它的新值 %3 还没有保存。\r\n"
                       "关闭前请把 macna.txt 改为 %3。已经发送过的地址记在发送记录 %4 中，不会"
                       "再次发送。\r\n仍要关闭程序吗？")
            .arg(f.files.path(file::macRow), why)
            .arg(qint64(f.mac.macna))
            .arg(f.files.path(file::macSent));
    return f.msgBox(text, Buttons::YesNo, kAppTitle, DefaultButton::Second) == Answer::Yes;
}

} // namespace bt
