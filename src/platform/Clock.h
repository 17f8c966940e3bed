#pragma once
// Time for the handlers: a monotonic clock that never goes back (the time of day wraps at
// midnight), a blocking sleep that costs no CPU, and the local date and time in the
// general date format for the receive path's time stamps.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <chrono>

namespace bt
{

class Clock
{
public:
    using Duration = std::chrono::nanoseconds;
    virtual ~Clock() = default;
    virtual Duration now() const = 0;
    // Blocks until now() >= deadline. Processes no events.
    virtual void sleepUntil(Duration deadline) = 0;
    virtual QString generalDateTime() const = 0;
    // The local date and time, for names of files written now.
    virtual QDateTime localDateTime() const { return QDateTime::currentDateTime(); }
};

// The real clock: std::chrono::steady_clock and a blocking sleep.
class SteadyClock final : public Clock
{
public:
    Duration now() const override;
    void sleepUntil(Duration deadline) override;
    QString generalDateTime() const override;
};

// The general date format of the locale: its short date (the year in full), a blank and
// its long time without a zone name and with the hour unpadded: "2026/12/13 4:33:31"
// (zh_CN), "12/13/2026 4:33:31 AM" (en_US).
QString generalDateFormat(const QDateTime &at, const QLocale &locale);

} // namespace bt
