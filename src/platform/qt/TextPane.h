#pragma once
// A read-only pane of text drawn row by row, for the terminal view and the result view.
// Text added at the end lays out and paints only the rows it touches: while the pane
// follows the end, it scrolls by moving what it already shows (no repaint of the rows that
// stay) and draws just the new rows. The operator selects with the mouse (drag, double-click for
// a word), scrolls with the wheel, the scroll bars and the keys (arrows,
// PageUp/PageDown, Ctrl+Home/Ctrl+End), and copies with Ctrl+C; a copied line end is CR LF.
// While text streams in, the scroll bars are brought up to date every kBarMs, not at each
// update: an operator cannot follow a thumb that moves 25 times a second, and each move
// repaints the bar.
//
// The text it holds is what is shown: lines end with '\n', no other control character but
// the tab (shown as eight spaces' width).
//
// A row of Latin and Chinese text is put together from glyph tiles: each character drawn
// once on the background (and once on the selection's colour) and copied from then on,
// which costs far less than blending its glyph again at every update. A row with anything
// else (combining marks, scripts that need shaping) is drawn as text.

#include "platform/ViewRows.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QTimer>

namespace bt
{

class TextPane final : public QAbstractScrollArea
{
public:
    explicit TextPane(QWidget *parent = nullptr);

    QString toPlainText() const { return m_rows.text(); }
    // Replaces the text; a pane that showed the end goes on showing the end.
    void setPlainText(const QString &shown);
    // Adds to the end of the text; a pane that showed the end scrolls to show the new end.
    void append(QStringView shown);
    void setWordWrap(bool on);
    bool wordWrap() const { return m_wrap; }

    // The selection, as offsets in the text (anchor where it began, cursor where it ends).
    void setSelection(qsizetype anchor, qsizetype cursor);
    QString selectedText() const;
    // The whole rows that fit in the pane.
    int visibleRows() const;
    int rowHeight() const { return m_rowHeight; }
    int rowCount() const { return m_rows.rowCount(); }

    static constexpr int kMargin = 4;
    static constexpr int kTabSpaces = 8;
    static constexpr int kBarMs = 250;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Widths are kept in 1/64 pixels, so that rows measured a character at a time line up
    // with the rows as drawn.
    static constexpr int kUnit = 64;
    void takeFont();
    // The last top row that still fills the pane.
    int lastTop() const;
    bool atBottom() const { return m_top >= lastTop(); }
    // Shows `top` as the first row, moving what is already shown.
    void scrollTo(int top);
    // After the rows were cut again: shows `top` first, or the end when the pane followed it.
    void showFrom(int top, bool follow);
    // Brings the scroll bars up to date (at once, or within kBarMs).
    void syncBars();
    void syncBarsLater();
    qsizetype offsetAt(QPoint point) const;
    // The selected part of the row [start, end), and whether the selection goes on past it.
    struct RowSelection {
        qsizetype from;
        qsizetype to;
        bool onward;
    };
    RowSelection selectionIn(qsizetype start, qsizetype end) const;
    void drawRow(QPainter &painter, int row, int y) const;
    // Draws a row from glyph tiles; false when it holds a character tiles cannot show.
    bool drawTiledRow(QPainter &painter, int row, int y);
    // The tile of a character `advance` (1/64 pixels) wide.
    const QImage &tile(char16_t c, int advance, bool selected);
    QString shown(QStringView piece) const;

    ViewRows m_rows;
    QFont m_font;
    int m_rowHeight = 1;
    int m_ascent = 1;
    bool m_wrap = true;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selecting = false;
    int m_top = 0;              // the first row shown; the vertical bar follows it
    bool m_settingBars = false; // the bars are being brought up to date
    QTimer m_barTimer;
    QHash<quint32, QImage> m_tiles; // by character, and whether it is selected
    QImage m_rowImage;
    static constexpr qsizetype kMaxTiles = 4096;
};

} // namespace bt
