// The clock's general date format for the receive path's time stamps.

#include "platform/Clock.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace bt
{
namespace
{

// The general date format: the locale's short date with the year in full, a blank, and
// its long time without a zone name.
TEST(GeneralDate, LocalesShortDateAndLongTimeWithoutZone)
{
    const QDateTime at(QDate(2026, 12, 13), QTime(4, 33, 31), Qt::UTC);
    struct Row {
        const char *locale;
        const char *want;
    };
    for (const Row r : {Row{"zh_CN", "2026/12/13 4:33:31"}, Row{"en_US", "12/13/2026 4:33:31 AM"},
                        Row{"de_DE", "13.12.2026 4:33:31"}}) {
        EXPECT_EQ(generalDateFormat(at, QLocale(QString::fromLatin1(r.locale))),
                  QString::fromUtf8(r.want))
            << r.locale;
    }
}

} // namespace
} // namespace bt
