/*
 * Rewrites each line end as CR LF, carrying a trailing CR across pieces so a split CR LF stays one
 * line end.
 */
#include "platform/LineEnds.h"

namespace bt
{

QString withCrLf(QStringView text, bool *afterCr, bool *changed)
{
    const qsizetype n = text.size();
    QString out;
    out.reserve(n + n / 16);
    bool cr = afterCr && *afterCr;
    bool other = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            // A LF right after a CR is dropped, because the CR already wrote CR LF.
            if (!cr) {
                out += QLatin1StringView("\r\n");
                other = true;
            }
        } else if (c == u'\r') {
            out += QLatin1StringView("\r\n");
            // At the piece's end, a CR counts as lone only when afterCr is not given.
            const bool lone = i + 1 < n ? text.at(i + 1) != u'\n' : !afterCr;
            other = other || lone;
        } else {
            out += c;
        }
        cr = c == u'\r';
    }
    if (afterCr)
        *afterCr = cr;
    if (changed)
        *changed = other;
    return out;
}

} // namespace bt
