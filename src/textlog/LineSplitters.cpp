#include "textlog/LineSplitters.h"

#include "state/Session.h"

#include <algorithm>

namespace bt
{

namespace
{

// Cuts st at each carriage return into table[1..]; returns the number of lines + 1 and the
// scan position after the last carriage return (1-based). A text with more lines than the
// table holds grows the table: nothing is dropped, and callers read up to the count.
long long cutAtCarriageReturns(const QString &st, std::vector<QString> &table, long long &scanPos)
{
    long long n = 1;
    qsizetype from = 0;
    for (;;) {
        const qsizetype cr = st.indexOf(u'\r', from);
        if (cr < 0)
            break;
        if (size_t(n) >= table.size())
            table.resize(table.size() + table.size() / 2 + 1);
        table[size_t(n)] = st.mid(from, cr - from);
        ++n;
        from = cr + 1;
    }
    scanPos = from + 1;
    return n;
}

} // namespace

void bsfun(Session &f, const QString &st)
{
    f.script.scn = cutAtCarriageReturns(st, f.script.bsline, f.script.scd);
}

std::vector<QString> bsfunLines(Session &f, const QString &st)
{
    bsfun(f, st);
    const auto first = f.script.bsline.begin() + 1;
    return std::vector<QString>(first, first + std::max<long long>(f.script.scn - 1, 0));
}

void tsfun(Session &f, QString &tst)
{
    tst.append(u'\r');
    long long scan = 1;
    f.page.tscn = double(cutAtCarriageReturns(tst, f.page.tsline, scan));
}

bool shangcb(const Session &f, const QString &shtest)
{
    if (f.keyLine.histcount < 1)
        return false;
    const int last = std::min<int>(f.keyLine.histcount, int(f.keyLine.histline.size()) - 1);
    for (int i = 1; i <= last; ++i) {
        if (f.keyLine.histline[size_t(i)] == shtest)
            return true;
    }
    return false;
}

void sendLines(Session &f, const std::vector<QString> &lines, ClearAt clearAt, const QString &after)
{
    for (const QString &line : lines) {
        f.output(line);
        if (clearAt == ClearAt::AfterWrite) {
            f.clearOutput();
            f.delay(f.keyLine.hold);
        } else {
            f.delay(f.keyLine.hold);
            f.clearOutput();
        }
        if (!after.isEmpty())
            f.output(after);
    }
}

} // namespace bt
