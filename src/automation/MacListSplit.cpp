#include "automation/MacListSplit.h"

#include "automation/MacListQuery.h"
#include "state/Session.h"

#include <algorithm>

namespace bt
{

namespace
{

// Fields beyond this number are counted but neither stored nor listed.
constexpr int kStoredFields = 99;
// A run of this many separators right after a separator moves the field start by one.
constexpr qsizetype kSeparatorRun = 21;

bool isSeparator(QChar c)
{
    return c == u'\t' || c == u'|';
}

// Splits record r into mactab and returns its listing line (without the line end).
QString splitRecord(Session &f, long long r, const QString &s)
{
    // A record of separators only (the empty record closing the list) holds no field and
    // leaves the table as it is.
    if (std::all_of(s.cbegin(), s.cend(), isSeparator))
        return QString();
    const qsizetype n = s.size();
    auto nextSeparator = [&](qsizetype from) {
        while (from < n && !isSeparator(s.at(from)))
            ++from;
        return from;
    };
    // Whether the kSeparatorRun characters after i are all separators.
    auto runFollows = [&](qsizetype i) {
        if (i + kSeparatorRun >= n)
            return false;
        for (qsizetype k = 1; k <= kSeparatorRun; ++k) {
            if (!isSeparator(s.at(i + k)))
                return false;
        }
        return true;
    };
    const QString row = QString::number(r);
    QString line;
    int field = 0;
    qsizetype i = nextSeparator(0);
    while (i < n) {
        const qsizetype w = runFollows(i) ? i + 1 : i;
        const qsizetype p = nextSeparator(w + 1);
        if (p >= n) {
            i = nextSeparator(i + 1);
            continue;
        }
        ++field;
        if (field <= kStoredFields) {
            const QString text = s.mid(w + 1, p - w - 1);
            f.mac.mactab.set(r, field, text);
            if (!text.isEmpty()) {
                line += QLatin1StringView("sug(");
                line += row;
                line += u',';
                line += QString::number(field);
                line += QLatin1StringView(")***");
                line += text;
                line += QLatin1StringView("           ");
            }
        }
        i = p;
    }
    return line;
}

} // namespace

void devision1(Session &f)
{
    f.ui.RichTextBox3.setText(QString());
    QString failures;
    rewriteListing(f, file::macFields, QStringLiteral("\r\r\n"), &failures);
    if (f.mac.lmc <= 0) {
        reportListingFailures(f, failures);
        return;
    }

    // Records 0..lmc, as far as the tables reach (the query never finds more).
    const long long last =
        std::min<long long>({static_cast<long long>(f.mac.lmc),
                             static_cast<long long>(f.mac.qrec.size()) - 1, MacTable::kRows - 1});
    QString listing;
    for (long long r = 0; r <= last; ++r) {
        listing += splitRecord(f, r, f.mac.qrec[size_t(r)]);
        listing += QStringLiteral("\r\n");
    }
    rewriteListing(f, file::macFields, listing, &failures);
    reportListingFailures(f, failures);
    f.ui.RichTextBox3.setText(listing);
    f.ui.window.setCaption(QStringLiteral("Orvella 串口通信    ") +
                           QString::number(qint64(f.mac.lmc)) + QStringLiteral("   "));
}

} // namespace bt
