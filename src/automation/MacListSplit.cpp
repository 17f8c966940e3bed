#include "automation/MacListSplit.h"

#include "automation/MacListQuery.h"
#include "session/Form1.h"

#include <algorithm>

namespace bt
{

namespace
{

const QString kListingFile = QStringLiteral("\\betweenpq.txt");

// Fields beyond this number are counted but neither stored nor listed.
constexpr int kStoredFields = 99;
// A run of this many separators right after a separator moves the field start by one.
constexpr qsizetype kSeparatorRun = 21;

bool isSeparator(QChar c)
{
    return c == u'\t' || c == u'|';
}

// Splits record r into mactab and returns its listing line (without the line end).
QString splitRecord(Form1 &f, long long r, const QString &s)
{
    // A record of separators only (the empty record closing the list) holds no field and
    // leaves the table as it is.
    if (std::all_of(s.cbegin(), s.cend(), isSeparator))
        return QString();
    const qsizetype n = s.size();
    // nextSep[i]: the first separator at or after i (n when none), so each field end is
    // found without rescanning.
    std::vector<qsizetype> nextSep(size_t(n) + 1, n);
    for (qsizetype i = n - 1; i >= 0; --i)
        nextSep[size_t(i)] = isSeparator(s.at(i)) ? i : nextSep[size_t(i) + 1];
    // runEnd[i]: where the run of separators starting at i ends.
    std::vector<qsizetype> runEnd(size_t(n) + 1, n);
    for (qsizetype i = n - 1; i >= 0; --i)
        runEnd[size_t(i)] = isSeparator(s.at(i)) ? runEnd[size_t(i) + 1] : i;

    QString line;
    int field = 0;
    qsizetype i = nextSep[0];
    while (i < n) {
        // The 21 characters after i are all separators.
        const qsizetype w = runEnd[size_t(i) + 1] - (i + 1) >= kSeparatorRun ? i + 1 : i;
        const qsizetype p = nextSep[size_t(w) + 1];
        if (p >= n) {
            i = nextSep[size_t(i) + 1];
            continue;
        }
        ++field;
        if (field <= kStoredFields) {
            const QString text = s.mid(w + 1, p - w - 1);
            f.mactab.set(r, field, text);
            if (!text.isEmpty()) {
                line += QStringLiteral("sug(") + QString::number(r) + u',' +
                        QString::number(field) + QStringLiteral(")***") + text +
                        QStringLiteral("           ");
            }
        }
        i = p;
    }
    return line;
}

} // namespace

QString devision1(Form1 &f)
{
    f.RichTextBox3.setText(QString());
    QString failures;
    rewriteListing(f, kListingFile, QStringLiteral("\r\r\n"), &failures);
    if (f.lmc <= 0) {
        reportListingFailures(f, failures);
        return QString();
    }

    // Records 0..lmc, as far as the tables reach (the query never finds more).
    const long long last =
        std::min<long long>({(long long)f.lmc, (long long)f.qrec.size() - 1, MacTable::kRows - 1});
    QString listing;
    for (long long r = 0; r <= last; ++r) {
        listing += splitRecord(f, r, f.qrec[size_t(r)]);
        listing += QStringLiteral("\r\n");
    }
    rewriteListing(f, kListingFile, listing, &failures);
    reportListingFailures(f, failures);
    f.RichTextBox3.setText(listing);
    f.window.setCaption(QStringLiteral("Orvella 串口通信    ") + QString::number(qint64(f.lmc)) +
                        QStringLiteral("   "));
    return QString();
}

} // namespace bt
