#include "automation/FactoryRegistry.h"

#include "state/Session.h"

#include <QHash>

#include <algorithm>

namespace bt
{

namespace
{

QString when(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The registry's entry as the operator reads it: who holds the address, since when, and
// whether a switch has it.
QString holderText(const RegistryEntry &e)
{
    QString text = QStringLiteral("工位“%1”（文件夹 %2，第 %3 行，序列号“%4”）于 %5 占用")
                       .arg(e.bench, e.folder)
                       .arg(e.row)
                       .arg(e.serial, when(e.reservedAt));
    if (e.confirmedAt.isValid())
        text += QStringLiteral("，%1 已确认写入交换机").arg(when(e.confirmedAt));
    else
        text += QStringLiteral("，尚未确认写入交换机");
    return text;
}

// The address in the registry's form (colon-separated lower-case pairs), or "" when it is
// not a well-formed address.
QString registryForm(const QString &address)
{
    const QString pairs = macPairs(address);
    if (pairs.isEmpty())
        return QString();
    QString out;
    for (qsizetype i = 0; i < 12; i += 2) {
        if (i > 0)
            out += u':';
        out += QStringView(pairs).mid(i, 2);
    }
    return out;
}

// An entry this bench made for this very row and serial number that no switch confirmed:
// the switch was not programmed (or the program stopped before it recorded it), so the
// address may be sent again to the switch of the same row.
bool reservedByThisRow(const Session &f, const RegistryEntry &e, long long row,
                       const QString &serial)
{
    return e.bench == f.registry->bench() && e.folder == f.files.folder() && e.row == row &&
           e.serial == serial && !e.confirmedAt.isValid();
}

QString unreachable(const Session &f, const QString &why)
{
    QString text = QStringLiteral("MAC导入升级没有开启：无法使用MAC地址注册库 %1（%2）。\r\n"
                                  "本工位设置了注册库：注册库不可用时不写入任何MAC地址，以免同一"
                                  "地址写入两台交换机。请检查网络和注册库服务器后再按 Esc。")
                       .arg(f.registry->where(), why);
    if (!f.registryUnconfirmed.isEmpty())
        text += QStringLiteral("\r\n注册库还没有记下MAC地址 %1 已写入交换机，连接恢复后按 Esc "
                               "时程序先补记它。")
                    .arg(f.registryUnconfirmed);
    return text;
}

} // namespace

bool registryReady(Session &f, QString *refusal)
{
    if (!f.registry)
        return true;
    QString why;
    if (!f.registry->connect(&why)) {
        *refusal = unreachable(f, why);
        return false;
    }
    if (f.registryUnconfirmed.isEmpty())
        return true;
    if (!f.registry->confirm(f.registryUnconfirmed, f.registryUnconfirmedLine, &why)) {
        *refusal = QStringLiteral("MAC导入升级没有开启：MAC地址注册库 %1 仍没有记下MAC地址 %2 "
                                  "的确认（%3）。\r\n请检查注册库服务器后再按 Esc。")
                       .arg(f.registry->where(), f.registryUnconfirmed, why);
        return false;
    }
    f.registryUnconfirmed.clear();
    f.registryUnconfirmedLine.clear();
    return true;
}

bool addRegistryFaults(Session &f, long long from, long long lmc, std::vector<MacRowFault> &faults,
                       QString *refusal)
{
    if (!f.registry)
        return true;
    QStringList addresses;
    QHash<QString, long long> rowOf;
    for (long long r = std::max<long long>(from, 0); r < lmc; ++r) {
        const QString a = registryForm(f.mactab.at(r, 2));
        // Malformed and repeated addresses are faults of the list already.
        if (!a.isEmpty() && !rowOf.contains(a)) {
            rowOf.insert(a, r);
            addresses << a;
        }
    }
    if (addresses.isEmpty())
        return true;
    std::vector<RegistryEntry> held;
    QString why;
    if (!f.registry->find(addresses, &held, &why)) {
        *refusal = QStringLiteral("MAC导入升级没有开启，没有向交换机发送任何内容：无法向MAC地址"
                                  "注册库 %1 查询列表中的地址（%2）。\r\n请检查网络和注册库"
                                  "服务器后再按 Esc。")
                       .arg(f.registry->where(), why);
        return false;
    }
    for (const RegistryEntry &e : held) {
        const auto it = rowOf.constFind(e.address);
        if (it == rowOf.cend())
            continue;
        const long long row = *it;
        if (reservedByThisRow(f, e, row, f.mactab.at(row, 1)))
            continue;
        auto at = std::find_if(faults.begin(), faults.end(),
                               [row](const MacRowFault &x) { return x.row >= row; });
        if (at == faults.end() || at->row != row) {
            MacRowFault fault;
            fault.row = row;
            fault.serial = f.mactab.at(row, 1);
            fault.address = f.mactab.at(row, 2);
            at = faults.insert(at, std::move(fault));
        }
        at->inRegistry = true;
        at->reasons << QStringLiteral("MAC地址在注册库中已由") + holderText(e);
    }
    return true;
}

QString registryFaultsAdvice(const Session &f)
{
    return QStringLiteral("MAC地址注册库 %1 中已有记录的地址不能再次使用，以免同一地址写入两台"
                          "交换机：请换用新的地址列表，或请管理员核实注册库中的记录。")
        .arg(f.registry ? f.registry->where() : QString());
}

bool reserveAddress(Session &f, long long row, const QString &serial, const QString &address,
                    QString *refusal)
{
    if (!f.registry)
        return true;
    Reservation r;
    r.address = registryForm(address);
    r.serial = serial;
    r.folder = f.files.folder();
    r.row = row;
    const ReserveResult result = f.registry->reserve(r);
    switch (result.status) {
    case ReserveResult::Status::Reserved:
        return true;
    case ReserveResult::Status::Held:
        if (reservedByThisRow(f, result.holder, row, serial))
            return true;
        *refusal = QStringLiteral("没有向交换机发送MAC地址 %1：MAC地址注册库 %2 中这个地址已由"
                                  "%3。\r\n已退出MAC模式！同一个地址不能写入两台交换机：请换用"
                                  "新的地址列表，或请管理员核实注册库中的记录。")
                       .arg(address, f.registry->where(), holderText(result.holder));
        return false;
    case ReserveResult::Status::Failed:
        break;
    }
    *refusal = QStringLiteral("没有向交换机发送MAC地址 %1：无法在MAC地址注册库 %2 中预留这个"
                              "地址（%3）。\r\n已退出MAC模式！请检查网络和注册库服务器后按 Esc "
                              "继续，这台交换机会从头重新写入。")
                   .arg(address, f.registry->where(), result.error);
    return false;
}

bool confirmAddress(Session &f, const QString &address, const QString &reportLine, QString *problem)
{
    if (!f.registry)
        return true;
    const QString a = registryForm(address);
    QString why;
    if (f.registry->confirm(a, reportLine, &why))
        return true;
    f.registryUnconfirmed = a;
    f.registryUnconfirmedLine = reportLine;
    *problem = QStringLiteral("MAC地址注册库 %1 没有记下这台交换机的确认（%2）：这个地址在注册库"
                              "中仍记为本工位预留，不会写入别的交换机；注册库恢复后按 Esc，程序"
                              "先补记确认再继续。")
                   .arg(f.registry->where(), why);
    return false;
}

} // namespace bt
