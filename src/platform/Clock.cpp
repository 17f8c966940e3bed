#include "Clock.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <thread>

namespace bt
{

Clock::Duration SteadyClock::now() const
{
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::sleepUntil(Duration deadline)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)));
}

QString SteadyClock::generalDateTime() const
{
    return generalDateFormat(QDateTime::currentDateTime(), QLocale::system());
}

QString generalDateFormat(const QDateTime &at, const QLocale &locale)
{
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // A year of two digits would be ambiguous in a log that is kept for years.
    if (!date.contains(QStringLiteral("yyyy")))
        date.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    QString time = locale.timeFormat(QLocale::LongFormat);
    // No zone name ("t" in a format); the hour without a leading zero.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    time.replace(zone, QStringLiteral(" "));
    time = time.trimmed();
    time.replace(QStringLiteral("HH"), QStringLiteral("H"));
    time.replace(QStringLiteral("hh"), QStringLiteral("h"));
    return locale.toString(at.date(), date) + u' ' + locale.toString(at.time(), time);
}

} // namespace bt
