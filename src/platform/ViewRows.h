#pragma once
// What a text view shows, broken into the rows it is drawn in: the shown text (lines end
// with '\n'), cut into rows at the view's width when word wrap is on (after the last space
// that fits, anywhere in a word longer than a row). Appending is cheap: only the last row
// is cut again, so a view that follows a stream lays out only what came.
//
// Widths are in pixels, from the advance of each character (a tab included) that the view
// passes in; rows are addressed by index, characters by their offset in the shown text.

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace bt
{

class ViewRows
{
public:
    // The advance of one character (a surrogate pair comes as one code point).
    using Advance = std::function<int(char32_t)>;

    explicit ViewRows(Advance advance);

    const QString &text() const { return m_text; }
    void setText(const QString &shown);
    // Returns the first row the text added changed (rows before it stay as they were).
    int append(QStringView shown);

    // Rows are cut at `pixels` (0 or less: only at line ends). Returns whether the cut moved.
    bool setWrapWidth(int pixels);
    int wrapWidth() const { return m_wrap; }
    // The advances changed (another font): everything is measured again.
    void remeasure();

    int rowCount() const { return int(m_rowStart.size()); }
    // Where row r begins and where its characters end (its line end not included).
    qsizetype rowStart(int r) const { return m_rowStart[size_t(r)]; }
    qsizetype rowEnd(int r) const;
    QStringView row(int r) const;
    // The row that holds offset `at` (the end of the text belongs to the last row).
    int rowAt(qsizetype at) const;
    // The widest row in pixels.
    int widest() const { return m_widest; }
    // The offset in row r nearest to x pixels from its left edge.
    qsizetype offsetAt(int r, int x) const;
    // Pixels from the left edge of row r to offset `at` in it.
    int xOf(int r, qsizetype at) const;

    // The text between two offsets as it is copied: a line end becomes CR LF.
    QString copied(qsizetype from, qsizetype to) const;
    // The word (a run of letters and digits, or of anything else but spaces) around `at`.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype at) const;

    // The advance of the character at `at`; *length says how many code units it takes.
    int advance(qsizetype at, int *length) const;

private:
    // Cuts the text into rows from the row that begins at offset `from`.
    void cutFrom(qsizetype from);

    Advance m_advanceOf;
    mutable QHash<char32_t, int> m_advances;
    QString m_text;
    std::vector<qsizetype> m_rowStart{0};
    int m_wrap = 0;
    int m_widest = 0;
};

} // namespace bt
