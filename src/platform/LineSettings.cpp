/*
 * Parses a comma-separated serial line setting of exactly four fields into baud, parity, data bits
 * and stop bits, and refuses the whole string when any field is malformed.
 */
#include "LineSettings.h"

#include <QStringList>

namespace bt
{

std::optional<LineSettings> parseLineSettings(const QString &settings)
{
    const QStringList parts = settings.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return std::nullopt;
    const QString p = parts[1].trimmed().toLower();
    // Only the first letter of the parity field counts, so "even" reads as Even; an empty field
    // maps to '?' and fails.
    switch (p.isEmpty() ? u'?' : p.at(0).unicode()) {
    case u'n':
        s.parity = LineSettings::Parity::None;
        break;
    case u'e':
        s.parity = LineSettings::Parity::Even;
        break;
    case u'o':
        s.parity = LineSettings::Parity::Odd;
        break;
    case u'm':
        s.parity = LineSettings::Parity::Mark;
        break;
    case u's':
        s.parity = LineSettings::Parity::Space;
        break;
    default:
        return std::nullopt;
    }
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        return std::nullopt;
    const QString stop = parts[3].trimmed();
    // Stop bits must match exactly after trimming, so "1.0" is refused.
    if (stop == u"1")
        s.stopBits = LineSettings::StopBits::One;
    else if (stop == u"1.5")
        s.stopBits = LineSettings::StopBits::OneAndHalf;
    else if (stop == u"2")
        s.stopBits = LineSettings::StopBits::Two;
    else
        return std::nullopt;
    return s;
}

} // namespace bt
