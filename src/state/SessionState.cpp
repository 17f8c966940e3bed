/*
 * Keeps the typed line a character a slot. storeChar fills keybuf from ib and saves the last slot
 * for Enter's CR, while joined and emptySlots read or clear a leading run clamped to the table.
 */
#include "state/SessionState.h"

#include <algorithm>

namespace bt
{

bool KeyLineState::storeChar(QChar c)
{
    // A negative ib counts as an empty line.
    if (ib < 0)
        ib = 0;
    const long long last = c == u'\r' ? kLastSlot : kLastTypedSlot;
    if (ib > last)
        return false;
    keybuf[size_t(ib)] = QString(c);
    ++ib;
    return true;
}

QString KeyLineState::joined(long long n) const
{
    QString s;
    const long long end = std::min<long long>(n, kLastSlot + 1);
    for (long long i = 0; i < end; ++i)
        s += keybuf[size_t(i)];
    return s;
}

void KeyLineState::emptySlots(long long last)
{
    const long long end = std::min(last, kLastSlot);
    for (long long i = 0; i <= end; ++i)
        keybuf[size_t(i)].clear();
}

} // namespace bt
