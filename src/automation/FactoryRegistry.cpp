/*
 * Keeps MAC programming in step with a shared MAC registry when the session has one. Without a
 * registry, each step returns success without doing anything. registryReady connects, reads or
 * creates this folder's identity, claims it, and reconciles the bench's unconfirmed registry
 * entries with the local ledger, returning those the operator must still decide on.
 * addRegistryFaults marks list rows whose addresses the registry already holds. reserveAddress,
 * confirmAddress and skipAddress record each send's progress, and releaseRegistry gives up the
 * claim. Failures come back as operator messages that say what to check.
 */
#include "automation/FactoryRegistry.h"

#include "state/MacAddress.h"
#include "state/Session.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace bt
{

namespace
{

QString when(const QDateTime &t)
{
    // Converted to local time and shown to the second.
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The registry's entry as the operator reads it: who holds the address, since when, and
// whether a switch has it.
QString holderText(const RegistryEntry &e)
{
    // The line is of that bench's list file; entries of earlier versions have none.
    QString text =
        QStringLiteral("工位“%1”（文件夹 %2，%3序列号“%4”）于 %5 发送")
            .arg(e.bench, e.folder,
                 e.line > 0 ? QStringLiteral("MACautro.txt ") + lineClause(e.line) : QString(),
                 e.serial, when(e.reservedAt));
    // Confirmed takes precedence over skipped; an entry with neither is reported as not yet
    // confirmed.
    if (e.confirmedAt.isValid())
        text += QStringLiteral("，%1 已确认写入交换机").arg(when(e.confirmedAt));
    else if (e.skippedAt.isValid())
        text += QStringLiteral("，没有确认，%1 由操作员跳过").arg(when(e.skippedAt));
    else
        text += QStringLiteral("，尚未确认写入交换机");
    return text;
}

// What the operator is told to do depends on why the registry could not be used: the
// network and the server, the url in the configuration, or the password file.
QString unreachable(const Session &f, const QString &why,
                    RegistryProblem problem = RegistryProblem::Unreachable)
{
    QString advice;
    switch (problem) {
    case RegistryProblem::Unreachable:
        advice = QStringLiteral("请检查网络和注册库服务器后再按 Esc。");
        break;
    case RegistryProblem::Configuration:
        advice = QStringLiteral("请改正程序文件夹中 benchterm.ini 的 [registry] url（或环境变量 "
                                "BENCHTERM_REGISTRY），然后重新启动程序。");
        break;
    case RegistryProblem::PasswordMissing:
        advice = QStringLiteral("请把这个服务器的密码写进操作员的 ~/.pgpass 文件（或环境变量 "
                                "PGPASSFILE 指向的文件，权限必须是 0600），一行：主机:端口:数据库:"
                                "用户:密码，然后再按 Esc。");
        break;
    case RegistryProblem::PasswordRefused:
        advice = QStringLiteral("请核对 ~/.pgpass（或环境变量 PGPASSFILE 指向的文件）中这个服务器"
                                "的密码，或请管理员核实数据库用户的密码，然后再按 Esc。");
        break;
    }
    // The message names the registry's location and the reason, then the advice chosen for the
    // problem. Callers that pass no problem get the network advice.
    return QStringLiteral("MAC导入升级没有开启：无法使用MAC地址注册库 %1（%2）。\r\n"
                          "本工位设置了注册库：注册库不可用时不写入任何MAC地址，以免同一"
                          "地址写入两台交换机。")
               .arg(f.registry->where(), why) +
           advice;
}

// This folder's identity: read from its file, or made and written there on first use.
bool folderIdentity(Session &f, QString *id, QString *why)
{
    // An identity is 8 to 64 letters, digits or hyphens.
    static const QRegularExpression wellFormed(QStringLiteral("^[0-9A-Za-z-]{8,64}$"));
    const QString path = f.files.path(file::benchIdentity);
    // An existing file is read and never overwritten, so a broken file stops MAC programming until
    // it is mended.
    if (f.files.exists(path)) {
        const ReadResult r = f.files.readText(path, 4096);
        if (!r.ok) {
            *why = QStringLiteral("无法读取本工位的标识文件 %1（%2）").arg(path, r.error);
            return false;
        }
        *id = r.text.trimmed();
        if (!wellFormed.match(*id).hasMatch()) {
            *why = QStringLiteral("本工位的标识文件 %1 的内容不是一个标识").arg(path);
            return false;
        }
        return true;
    }
    *id = f.macLedger.newName();
    QString error;
    if (!f.files.replaceAtomically(path, *id + QStringLiteral("\r\n"), &error)) {
        *why = QStringLiteral("无法写入本工位的标识文件 %1（%2）").arg(path, error);
        return false;
    }
    return true;
}

// Brings one of this bench's open entries in line with the ledger. Returns false with the
// reason when the registry did not take it; *open tells whether the entry is still a send
// the operator must decide on.
bool catchUp(Session &f, const RegistryEntry &e, bool *open, QString *why)
{
    *open = false;
    // The ledger row is looked up by attempt first, then by an address the ledger has spent.
    const SentRow *known = f.macLedger.attempt(e.attempt);
    if (!known)
        known = f.macLedger.spentAs(e.address);
    // In both of these cases nothing is written to the registry.
    if (!known || known->state == SentRow::State::Sent) {
        *open = !known; // one the ledger holds as sent is decided on from the ledger
        return true;
    }
    switch (known->state) {
    case SentRow::State::Confirmed:
        // The confirmation report is the ledger's serial and address separated by a tab.
        return f.askRegistry().confirm(e.address, known->serial + u'\t' + known->address, why);
    case SentRow::State::Skipped:
        return f.askRegistry().skip(e.address, QStringLiteral("操作员已跳过"), why);
    // A row stopped before the registry answered is recorded as skipped, so it no longer counts as
    // open.
    case SentRow::State::Unsent:
        return f.askRegistry().skip(e.address, QStringLiteral("没有发送（注册库应答前已停止）"),
                                    why);
    case SentRow::State::Sent:
        break;
    }
    return true;
}

} // namespace

bool registryReady(Session &f, std::vector<SentRow> *unconfirmed, QString *refusal)
{
    if (!f.registry)
        return true;
    QString why;
    if (!f.askRegistry().connect(&why)) {
        *refusal = unreachable(f, why, f.registry->connectProblem());
        return false;
    }
    QString id;
    if (!folderIdentity(f, &id, &why)) {
        *refusal = QStringLiteral("MAC导入升级没有开启：%1。\r\n请检查后再按 Esc。").arg(why);
        return false;
    }
    // The claim's reason for a refusal is passed through unchanged.
    if (!f.askRegistry().claim(id, f.files.folder(), &why)) {
        *refusal = QStringLiteral("MAC导入升级没有开启：%1").arg(why);
        return false;
    }
    std::vector<RegistryEntry> open;
    if (!f.askRegistry().unconfirmed(&open, &why)) {
        *refusal = unreachable(f, why);
        return false;
    }
    // Entries are caught up in the order the registry lists them. The first one the registry does
    // not take stops the check with a refusal.
    for (const RegistryEntry &e : open) {
        bool decide = false;
        if (!catchUp(f, e, &decide, &why)) {
            *refusal = QStringLiteral("MAC导入升级没有开启：MAC地址注册库 %1 仍没有记下MAC地址 "
                                      "%2 的结果（%3）。\r\n请检查注册库服务器后再按 Esc。")
                           .arg(f.registry->where(), e.address, why);
            return false;
        }
        if (!decide)
            continue;
        // An open entry becomes a SentRow with an empty list and its reservation time as sentAt.
        // It is appended, and earlier contents of *unconfirmed are kept.
        SentRow s;
        s.list = QString();
        s.row = e.row;
        s.line = e.line;
        s.serial = e.serial;
        s.address = e.address;
        s.attempt = e.attempt;
        s.sentAt = when(e.reservedAt);
        unconfirmed->push_back(s);
    }
    return true;
}

void releaseRegistry(Session &f)
{
    if (f.registry)
        f.askRegistry().release();
}

bool addRegistryFaults(Session &f, long long from, long long lmc, std::vector<MacRowFault> &faults,
                       QString *refusal)
{
    if (!f.registry)
        return true;
    QStringList addresses;
    QHash<QString, long long> rowOf;
    // Rows run from max(from, 0) to lmc - 1; column 2 holds the address and column 1 the serial.
    // For example, from = -3 and lmc = 5 give rows 0 to 4.
    for (long long r = std::max<long long>(from, 0); r < lmc; ++r) {
        const QString a = macRegistryForm(f.mac.mactab.at(r, 2));
        // Malformed and repeated addresses are faults of the list already.
        if (!a.isEmpty() && !rowOf.contains(a)) {
            // The first row of each address is kept. A later duplicate is not asked about again.
            rowOf.insert(a, r);
            addresses << a;
        }
    }
    // With no well-formed addresses, the registry is not queried at all.
    if (addresses.isEmpty())
        return true;
    std::vector<RegistryEntry> held;
    QString why;
    if (!f.askRegistry().find(addresses, &held, &why)) {
        *refusal = QStringLiteral("MAC导入升级没有开启，没有向交换机发送任何内容：无法向MAC地址"
                                  "注册库 %1 查询列表中的地址（%2）。\r\n请检查网络和注册库"
                                  "服务器后再按 Esc。")
                       .arg(f.registry->where(), why);
        return false;
    }
    for (const RegistryEntry &e : held) {
        const auto it = rowOf.constFind(e.address);
        // Entries for addresses that were not asked about are ignored.
        if (it == rowOf.cend())
            continue;
        const long long row = *it;
        // faults stays sorted by row. The first fault at or after this row is either this row's
        // fault, which is extended, or the place to insert a new one. For example, with faults at
        // rows 2 and 7, a hit on row 5 goes between them.
        auto at = std::find_if(faults.begin(), faults.end(),
                               [row](const MacRowFault &x) { return x.row >= row; });
        if (at == faults.end() || at->row != row) {
            MacRowFault fault;
            fault.row = row;
            fault.line = listLine(f, row);
            fault.serial = f.mac.mactab.at(row, 1);
            fault.address = f.mac.mactab.at(row, 2);
            at = faults.insert(at, std::move(fault));
        }
        at->inRegistry = true;
        // Reasons are appended, so a row that already has list faults shows them together with the
        // registry's holder.
        at->reasons << QStringLiteral("MAC地址在注册库中已由") + holderText(e);
    }
    return true;
}

QString registryFaultsAdvice(const Session &f)
{
    // The location is empty when the session has no registry.
    return QStringLiteral("MAC地址注册库 %1 中已有记录的地址不能再次使用，以免同一地址写入两台"
                          "交换机：请换用新的地址列表，或请管理员核实注册库中的记录。")
        .arg(f.registry ? f.registry->where() : QString());
}

bool reserveAddress(Session &f, const SentRow &sent, QString *refusal)
{
    if (!f.registry)
        return true;
    Reservation r;
    // The address goes in registry form. Row, line, attempt and list are stored so that a later
    // catch-up can match the entry to the ledger.
    r.address = macRegistryForm(sent.address);
    r.serial = sent.serial;
    r.folder = f.files.folder();
    r.row = sent.row;
    r.line = sent.line;
    r.attempt = sent.attempt;
    r.list = sent.list;
    const ReserveResult result = f.askRegistry().reserve(r);
    switch (result.status) {
    case ReserveResult::Status::Reserved:
        return true;
    case ReserveResult::Status::Held:
        // Only this very send may find its own entry (its commit's answer was lost).
        if (result.holder.attempt == sent.attempt)
            return true;
        *refusal = QStringLiteral("没有向交换机发送MAC地址 %1：MAC地址注册库 %2 中这个地址已由"
                                  "%3。\r\n已退出MAC模式！同一个地址不能写入两台交换机：请换用"
                                  "新的地址列表，或请管理员核实注册库中的记录。")
                       .arg(sent.address, f.registry->where(), holderText(result.holder));
        return false;
    // Failed falls through to the message carrying the registry's own error.
    case ReserveResult::Status::Failed:
        break;
    }
    *refusal = QStringLiteral("没有向交换机发送MAC地址 %1：无法在MAC地址注册库 %2 中登记这个"
                              "地址（%3）。\r\n已退出MAC模式！请检查网络和注册库服务器后按 Esc "
                              "继续。")
                   .arg(sent.address, f.registry->where(), result.error);
    return false;
}

bool confirmAddress(Session &f, const QString &address, const QString &reportLine, QString *problem)
{
    if (!f.registry)
        return true;
    QString why;
    // If confirming fails, the entry stays recorded as sent by this bench, and the message tells
    // the operator that the program records the confirmation before going on.
    if (f.askRegistry().confirm(macRegistryForm(address), reportLine, &why))
        return true;
    *problem = QStringLiteral("MAC地址注册库 %1 没有记下这台交换机的确认（%2）：这个地址在注册库"
                              "中仍记为本工位已发送，不会写入别的交换机；注册库恢复后按 Esc，程序"
                              "先补记确认再继续。")
                   .arg(f.registry->where(), why);
    return false;
}

bool skipAddress(Session &f, const QString &address, const QString &reason, QString *why)
{
    if (!f.registry)
        return true;
    // The registry fills *why itself when it does not take the skip.
    return f.askRegistry().skip(macRegistryForm(address), reason, why);
}

} // namespace bt
