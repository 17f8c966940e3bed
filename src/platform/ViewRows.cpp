/*
 * Keeps the shown text and, in m_rowStart, the offset where each row begins; that list always
 * holds at least one row starting at 0, and its starts rise strictly. setText, append,
 * setWrapWidth and remeasure all end in cutFrom, which rebuilds the rows from a given offset and
 * raises m_widest as it goes. Character widths come from the Advance callback and are cached per
 * code point in m_advances, which remeasure empties. offsetAt, xOf, copied and wordAt only read
 * the rows and the text.
 */
#include "ViewRows.h"

#include <algorithm>

namespace bt
{

ViewRows::ViewRows(Advance advance) : m_advanceOf(std::move(advance)) {}

void ViewRows::setText(const QString &shown)
{
    m_text = shown;
    cutFrom(0);
}

// Only the last row can change when text is added, so its index is returned and the cut restarts
// at its start, leaving every earlier row as it was.
int ViewRows::append(QStringView shown)
{
    const int changed = rowCount() - 1;
    m_text.append(shown);
    cutFrom(m_rowStart.back());
    return changed;
}

bool ViewRows::setWrapWidth(int pixels)
{
    pixels = std::max(0, pixels);
    if (pixels == m_wrap)
        return false;
    m_wrap = pixels;
    cutFrom(0);
    return true;
}

void ViewRows::remeasure()
{
    m_advances.clear();
    cutFrom(0);
}

qsizetype ViewRows::rowEnd(int r) const
{
    const qsizetype start = m_rowStart[size_t(r)];
    qsizetype end = r + 1 < rowCount() ? m_rowStart[size_t(r) + 1] : m_text.size();
    if (end > start && m_text.at(end - 1) == u'\n')
        --end;
    return end;
}

QStringView ViewRows::row(int r) const
{
    const qsizetype start = rowStart(r);
    return QStringView(m_text).mid(start, rowEnd(r) - start);
}

int ViewRows::rowAt(qsizetype at) const
{
    // upper_bound finds the first start beyond `at`, and the row before it holds `at`. With starts
    // {0, 3, 8}, at 3 gives row 1 and at 2 gives row 0; a negative `at` is held to row 0.
    const auto it = std::upper_bound(m_rowStart.begin(), m_rowStart.end(), at);
    return std::max(0, int(it - m_rowStart.begin()) - 1);
}

int ViewRows::advance(qsizetype at, int *length) const
{
    const QChar c = m_text.at(at);
    char32_t code = c.unicode();
    *length = 1;
    if (c.isHighSurrogate() && at + 1 < m_text.size() && m_text.at(at + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, m_text.at(at + 1));
        *length = 2;
    }
    const auto known = m_advances.constFind(code);
    if (known != m_advances.cend())
        return *known;
    const int a = m_advanceOf(code);
    m_advances.insert(code, a);
    return a;
}

qsizetype ViewRows::offsetAt(int r, int x) const
{
    const qsizetype end = rowEnd(r);
    qsizetype at = rowStart(r);
    int left = 0;
    while (at < end) {
        int length = 1;
        const int a = advance(at, &length);
        // The offset rounds to the nearer character edge. With 10-pixel characters and x = 14, the
        // first character is passed (14 is not below 0 + 5) and the loop stops before the second
        // (14 < 10 + 5), giving rowStart + 1. An x beyond the row gives rowEnd.
        if (x < left + a / 2)
            break;
        left += a;
        at += length;
    }
    return at;
}

int ViewRows::xOf(int r, qsizetype at) const
{
    int x = 0;
    for (qsizetype i = rowStart(r); i < std::min(at, rowEnd(r));) {
        int length = 1;
        x += advance(i, &length);
        i += length;
    }
    return x;
}

QString ViewRows::copied(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, m_text.size());
    to = std::clamp<qsizetype>(to, from, m_text.size());
    QString s = m_text.mid(from, to - from);
    s.replace(u'\n', QStringLiteral("\r\n"));
    return s;
}

std::pair<qsizetype, qsizetype> ViewRows::wordAt(qsizetype at) const
{
    const auto kind = [](QChar c) {
        if (c.isSpace())
            return 0;
        return c.isLetterOrNumber() || c == u'_' ? 1 : 2;
    };
    at = std::clamp<qsizetype>(at, 0, m_text.size());
    // At the end of a line the word before it is taken. An empty line, or the end just after a
    // line break, gives the empty range {at, at}.
    if (at == m_text.size() || m_text.at(at) == u'\n') {
        if (at == 0 || m_text.at(at - 1) == u'\n')
            return {at, at};
        --at;
    }
    const int k = kind(m_text.at(at));
    qsizetype from = at;
    qsizetype to = at + 1;
    while (from > 0 && m_text.at(from - 1) != u'\n' && kind(m_text.at(from - 1)) == k)
        --from;
    while (to < m_text.size() && m_text.at(to) != u'\n' && kind(m_text.at(to)) == k)
        ++to;
    return {from, to};
}

void ViewRows::cutFrom(qsizetype from)
{
    // Rows before the one holding `from` stay, and that row is cut again; x starts at 0 here, so
    // `from` must be a row start. Only a cut from 0 resets m_widest.
    const size_t keep = from == 0 ? 1 : size_t(rowAt(from)) + 1;
    m_rowStart.resize(keep);
    if (from == 0) {
        m_rowStart[0] = 0;
        m_widest = 0;
    }
    const auto endRow = [this](qsizetype nextStart, int width) {
        m_widest = std::max(m_widest, width);
        m_rowStart.push_back(nextStart);
    };
    const qsizetype n = m_text.size();
    qsizetype start = from;
    qsizetype afterSpace = -1; // where a row may break: behind the last space
    int xAfterSpace = 0;
    int x = 0;
    qsizetype i = from;
    while (i < n) {
        const QChar c = m_text.at(i);
        if (c == u'\n') {
            ++i;
            endRow(i, x);
            start = i;
            afterSpace = -1;
            x = 0;
            continue;
        }
        int length = 1;
        const int a = advance(i, &length);
        // Spaces hang over the edge; anything else that does not fit starts a row, from
        // behind the last space if the row has one.
        if (m_wrap > 0 && c != u' ' && i > start && x + a > m_wrap) {
            // Take wrap 30 with 10-pixel characters and "ab cd". After the space, x is 30 and
            // afterSpace is 3. 'c' would reach 40, so a row ends at 3 with width 30 and 'c' starts
            // the next row. When there is no space since the row's start, the break falls right
            // before the character.
            const bool atSpace = afterSpace > start;
            const qsizetype at = atSpace ? afterSpace : i;
            endRow(at, atSpace ? xAfterSpace : x);
            start = at;
            afterSpace = -1;
            x = 0;
            // The characters carried from behind the space onto the new row are measured again, so
            // x starts at their width.
            for (qsizetype j = at; j < i;) {
                int l = 1;
                x += advance(j, &l);
                j += l;
            }
            continue; // the character is placed again, on the new row
        }
        x += a;
        i += length;
        if (c == u' ') {
            afterSpace = i;
            xAfterSpace = x;
        }
    }
    m_widest = std::max(m_widest, x);
}

} // namespace bt
