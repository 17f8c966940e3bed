/*
 * Checks and reshapes MAC address text. macPairs is the one validator: it accepts exactly 17
 * characters and yields twelve lower-case hex digits. macRegistryForm uses it as a gate before
 * taking the colon form, which only slices fixed positions.
 */
#include "state/MacAddress.h"

#include <QStringList>

namespace bt
{

namespace
{

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

} // namespace

QString macPairs(const QString &address)
{
    if (address.size() != 17)
        return QString();
    QString pairs;
    pairs.reserve(12);
    for (qsizetype i = 0; i < 17; ++i) {
        const QChar c = address.at(i);
        // Positions 2, 5, 8, 11 and 14 are separators, and any non-control character passes there,
        // so "00-1A-2b-3c-4d-5e" and "00:1a:2b:3c:4d:5e" give the same pairs.
        if (i % 3 == 2) {
            if (isControl(c))
                return QString();
        } else if (isHexDigit(c)) {
            pairs += c.toLower();
        } else {
            return QString();
        }
    }
    return pairs;
}

QString macColonForm(const QString &address)
{
    QStringList pairs;
    // Takes the two characters at 0, 3, 6, 9, 12 and 15 without checking them.
    for (int start = 0; start < 18; start += 3)
        pairs << address.mid(start, 2);
    return pairs.join(u':');
}

QString macRegistryForm(const QString &address)
{
    // A well-formed address's pairs are the characters the colon form takes.
    return macPairs(address).isEmpty() ? QString() : macColonForm(address).toLower();
}

} // namespace bt
