#pragma once
// The MAC table mactab: field f (0..180) of record r (0..3000) of the MAC list, in lower
// case. Rows are allocated when first written; a cell never written, or outside the table,
// reads as "". The table is never cleared: a split overwrites only the cells it finds.

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace bt
{

class MacTable
{
public:
    static constexpr int kRows = 3001;  // rows 0..3000
    static constexpr int kFields = 181; // fields 0..180

    MacTable() : m_rows(kRows) {}

    QString at(long long row, long long field) const
    {
        if (!inside(row, field) || m_rows[size_t(row)].empty())
            return QString();
        return m_rows[size_t(row)][size_t(field)];
    }
    // Returns false (and writes nothing) outside the table.
    bool set(long long row, long long field, const QString &value)
    {
        if (!inside(row, field))
            return false;
        auto &r = m_rows[size_t(row)];
        if (r.empty())
            r.resize(kFields);
        r[size_t(field)] = value;
        return true;
    }
    static bool inside(long long row, long long field)
    {
        return row >= 0 && row < kRows && field >= 0 && field < kFields;
    }

private:
    std::vector<std::vector<QString>> m_rows;
};

// The MAC row counter as "/macna.txt" holds it: its first value (blanks around it allowed),
// or nothing when the text does not start with a finite number.
inline std::optional<double> parseMacRow(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("[\\s,]"));
    bool ok = false;
    const double v = text.trimmed().section(separator, 0, 0).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace bt
