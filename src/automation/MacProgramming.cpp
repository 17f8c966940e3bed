#include "automation/MacProgramming.h"

#include "automation/DeviceTexts.h"

#include "automation/BreakIn.h"
#include "automation/FactoryRegistry.h"
#include "automation/MacListQuery.h"
#include "automation/MacListSplit.h"
#include "automation/MacPreflight.h"
#include "automation/ReceivePath.h"
#include "state/Session.h"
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
    if (!std::isfinite(f.macna) || f.macna < 0 || f.macna >= MacTable::kRows)
        return -1;
    return static_cast<long long>(f.macna);
}

bool macnaUsable(double macna)
{
    return std::isfinite(macna) && macna >= 0 && macna < MacTable::kRows &&
           std::floor(macna) == macna;
}

// Characters 1-2, 4-5, ..., 16-17 of the address joined by colons: what the switch shows
// once the address is written.
QString colonForm(const QString &address)
{
    QStringList pairs;
    for (int start = 0; start < 18; start += 3)
        pairs << address.mid(start, 2);
    return pairs.join(u':');
}

// Only one program at a time may hand out the rows of a folder's MAC list: the lock is held
// from switching MAC programming on until it goes off.

void releaseMacLock(Session &f)
{
    f.files.unlock(f.files.path(file::macRowLock));
}

void leaveMacMode(Session &f)
{
    closeSwitchLog(f);
    releaseMacLock(f);
    f.ctrlc = false;
    f.macbios = false;
    f.rongchuoos = false;
}

// MAC programming does not start: the lock goes, the operator reads why in Label1 and in a
// message box.
void refuseStart(Session &f, const QString &text)
{
    releaseMacLock(f);
    f.ctrlc = false;
    f.Label1.setCaption(text);
    f.msgBox(text, Buttons::Ok);
}

// The switch shows its new address (or "OK"): count it, record it, go on.
// Returns true when the receive event ends here.
bool recordSwitch(Session &f, const QString &chunk)
{
    // A switch confirmed before any break-in ("OK" at once) still gets its log.
    if (!switchLogOpen(f))
        openSwitchLog(f, f.mactab.at(currentRow(f), 1), chunk);
    closeSwitchLog(f);
    f.Timer2.setEnabled(false);
    f.RichTextBox1.setText(QString());
    f.surface.cls();
    f.macna += 1;
    const QString n = QString::number(qint64(f.macna));
    const long long r = static_cast<long long>(f.macna) - 1;
    const QString serial = f.mactab.at(r, 1);
    const QString address = f.mactab.at(r, 2);

    // The counter goes first: should the program stop before the report line is written,
    // a line may be missing but the next switch never gets this address again.
    QString counterWhy;
    const bool counted = f.files.replaceAtomically(f.files.path(file::macRow),
                                                   n + QStringLiteral("\r\n"), &counterWhy);
    QString reportWhy;
    const bool reported =
        f.files.append(f.files.path(file::macReport),
                       serial + u'\t' + address + QStringLiteral("\r\n"), &reportWhy);

    // The registry learns of the switch once the folder has recorded it.
    QString registryProblem;
    const bool confirmed = confirmAddress(f, address, serial + u'\t' + address, &registryProblem);

    const QString written = QStringLiteral("已写入第 ") + n + QStringLiteral(" 个MAC地址：");
    f.window.setCaption(QStringLiteral("Orvella 串口通信  ") + written + address +
                        QStringLiteral("序列号为:") + serial);
    f.Label1.setFontSize(20);
    f.Label1.setCaption(written + address +
                        QStringLiteral("\r\n\r\n------序列号为:----------- --") + serial +
                        QStringLiteral("\r\n\r\n") + macRowsLeft(f));
    f.macbios = false;
    f.rongchuoos = false;
    f.macnaUnsaved = !counted;

    if (!counted || !reported || !confirmed) {
        QString text = QStringLiteral("请注意：第 %1 个MAC地址 %2（序列号 %3）已写入交换机，但")
                           .arg(n, address, serial);
        if (!counted)
            text += QStringLiteral("MAC行号文件 %1 无法写入（%2）。它仍指向这个地址：按 Esc "
                                   "时程序先把 %3 写入 macna.txt，写入成功才继续；若要关闭程序，"
                                   "请先把 macna.txt 改为 %3，否则同一MAC地址会再次写入。")
                        .arg(f.files.path(file::macRow), counterWhy, n);
        if (!counted && !reported)
            text += QStringLiteral("另外，");
        if (!reported)
            text += QStringLiteral("报告文件 %1 无法写入（%2）：请把这一行手工补记到 "
                                   "macnamac.txt：%3\t%4。")
                        .arg(f.files.path(file::macReport), reportWhy, serial, address);
        if ((!counted || !reported) && !confirmed)
            text += QStringLiteral("另外，");
        if (!confirmed)
            text += registryProblem;
        text += QStringLiteral("\r\n已退出MAC模式！检查后按 Esc 可继续。");
        leaveMacMode(f);
        f.Label1.setCaption(text);
        f.msgBox(text, Buttons::Ok);
        return true;
    }

    if (f.macna >= f.lmc) {
        f.msgBox(
            QStringLiteral("请注意：MAC升级完毕，已退出MAC模式！如需继续升级MAC，请加载MAC地址。"),
            Buttons::Ok);
        leaveMacMode(f);
        return true;
    }
    return false;
}

// "Boot]: ", the boot loader prompt: type the MAC command. Returns true when the receive event
// ends here (an unusable address).
bool sendAddress(Session &f, const QString &address, const QString &chunk)
{
    // A switch that sat at its boot loader had no break-in: its log starts here.
    if (!switchLogOpen(f))
        openSwitchLog(f, f.mactab.at(currentRow(f), 1), chunk);
    f.outs = true;
    const QString command =
        f.RichTextBox1.contains(kVersionTwo) ? QStringLiteral("M ") : QStringLiteral("m ");
    const std::vector<QString> lines = bsfunLines(f, command + address + QStringLiteral("\r\n"));
    f.Timer2.setEnabled(true);
    f.Label1.setCaption(QStringLiteral(" MAC 正在写入------"));
    if (address.size() <= 16) {
        f.Label1.setCaption(
            QStringLiteral("请注意：MAC地址错误或没有初始化文本，现已退出MAC模式！"));
        leaveMacMode(f);
        return true;
    }
    // Nothing goes to the switch unless the address is this bench's in the registry.
    if (QString refusal;
        !reserveAddress(f, currentRow(f), f.mactab.at(currentRow(f), 1), address, &refusal)) {
        f.Timer2.setEnabled(false);
        // The switch waits at its prompt unprogrammed: the next run starts from its next
        // boot, not from this prompt.
        f.RichTextBox1.setText(QString());
        leaveMacMode(f);
        f.Label1.setCaption(refusal);
        f.msgBox(refusal, Buttons::Ok);
        return true;
    }
    f.doEvents();
    sendLines(f, lines, ClearAt::AfterWrite, QStringLiteral("\r\n"));
    f.macbios = true;
    return false;
}

// Reads "/macna.txt" again. The row held never goes back: another program on this folder
// can only have moved the file forward, so the larger of the two is next. A file that has
// gone missing or cannot be read keeps the row in memory.
void rereadCounter(Session &f)
{
    const ReadResult r = f.files.readText(f.files.path(file::macRow));
    if (!r.ok)
        return;
    if (const std::optional<double> v = parseMacRow(r.text))
        f.macna = std::max(f.macna, *v);
}

// Writes the row held to "/macna.txt" when the last write of it failed. Returns false (and
// tells the operator) when it still cannot be written.
bool saveUnsavedCounter(Session &f)
{
    if (!f.macnaUnsaved)
        return true;
    QString why;
    const QString n = QString::number(qint64(f.macna));
    if (f.files.replaceAtomically(f.files.path(file::macRow), n + QStringLiteral("\r\n"), &why)) {
        f.macnaUnsaved = false;
        return true;
    }
    refuseStart(f, QStringLiteral("MAC行号文件 %1 仍然无法写入（%2）。\r\n"
                                  "MAC导入升级没有开启：下一个要写入的行号是 %3，它必须先写入 "
                                  "macna.txt，以免同一MAC地址写入两台交换机。请检查磁盘后再按 "
                                  "Esc。")
                       .arg(f.files.path(file::macRow), why, n));
    return false;
}

} // namespace

void macSwitch(Session &f, int &keyAscii)
{
    if (f.ctrlc) {
        closeSwitchLog(f);
        releaseMacLock(f);
        f.ctrlc = false;
        f.Label1.setCaption(QString());
        f.Label1.setFontSize(18);
        f.Label1.setCaption(QStringLiteral("退出MAC导入升级！"));
        return;
    }
    keyAscii = 0;
    if (!f.macnaProblem.isEmpty()) {
        refuseStart(f, QStringLiteral("MAC行号文件 %1 %2。\r\n"
                                      "MAC导入升级没有开启：请在 macna.txt 中写入要写入的下一行的"
                                      "行号（新列表从 0 开始），然后重新启动程序。")
                           .arg(f.files.path(file::macRow), f.macnaProblem));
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
    // Another program may have programmed switches from this folder since this one started:
    // the counter file may name a later row than the one held.
    rereadCounter(f);
    if (!macnaUsable(f.macna)) {
        refuseStart(
            f, QStringLiteral("MAC行号文件 %1 中的行号 %2 无效：它必须是 0 到 %3 之间的整数。\r\n"
                              "MAC导入升级没有开启：请把 macna.txt 改为要写入的下一行的行号"
                              "（新列表从 0 开始），然后重新启动程序。")
                   .arg(f.files.path(file::macRow))
                   .arg(f.macna)
                   .arg(MacTable::kRows - 1));
        return;
    }
    if (!saveUnsavedCounter(f))
        return;
    if (QString refusal; !registryReady(f, &refusal)) {
        refuseStart(f, refusal);
        return;
    }
    f.ctrlc = true;
    if (query1(f, QStringLiteral("00")) == kListRefused) {
        releaseMacLock(f);
        f.ctrlc = false;
        f.Label1.setCaption(QStringLiteral("MAC地址列表没有加载，MAC导入升级没有开启。"));
        return;
    }
    devision1(f);
    if (!macPreflight(f)) {
        releaseMacLock(f);
        f.ctrlc = false;
        return;
    }
    // A log the upgrade course opened for the switch on the line ends here: from now on
    // the switch's text goes to its MAC log.
    closeSwitchLog(f);
    QString started = QStringLiteral("MAC开始导入升级！") + macRowsLeft(f);
    if (f.macListLineEndsChanged)
        started += QStringLiteral("\r\n（MAC地址列表的行尾不是 CR LF，已按每行一条读入。）");
    f.Label1.setCaption(started);
}

bool macStep(Session &f)
{
    f.delay(3);
    const QString s = f.MSComm1.isOpen() ? f.MSComm1.read() : QString();
    chunkDisplay(f, s);

    const QString address = f.mactab.at(currentRow(f), 2);
    const QString confirmation = colonForm(address);
    if ((f.macbios && f.RichTextBox1.contains(confirmation)) || f.RichTextBox1.contains(kMacOk))
        return recordSwitch(f, s);
    if (f.RichTextBox1.contains(kBootPrompt) && !f.macbios)
        return sendAddress(f, address, s);
    if (!f.macbios && f.RichTextBox1.contains(kBiosBooting) && !f.rongchuoos) {
        openSwitchLog(f, f.mactab.at(currentRow(f), 1), s);
        breakIn(f, f.rongchuoos);
    }
    return false;
}

void timer2Tick(Session &f)
{
    f.Label1.setCaption(QStringLiteral("MAC地址自动化写入中断，请检查重试！"));
    f.Timer2.setEnabled(false);
}

} // namespace bt
