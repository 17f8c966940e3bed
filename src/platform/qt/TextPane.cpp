/*
 * Draws a read-only, scrollable pane whose rows are laid out by a ViewRows object fed with font
 * advances in 1/64 pixels. The pane keeps the first shown row, the selection offsets and a cache
 * of glyph tiles. Painting walks the rows in the dirty area and builds each row from tiles when
 * every character allows it, otherwise drawing it as text. Appends, rewraps, resizes and font
 * changes note the bottom state and the top row's text before reflowing, then show the same place.
 * The bars update on a timer, but at once before a bar, the wheel or a key is used.
 */
#include "TextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bt
{
namespace
{

// Characters a tile shows as the font draws them: no shaping, no marks that combine.
bool tileable(QChar c)
{
    // Admits printable characters below the combining diacritical marks, the CJK blocks from
    // 0x2E80 to 0x9FFF, halfwidth and fullwidth forms, and the tab. Surrogates fall outside these
    // ranges, so a row holding a character beyond the BMP is drawn as text.
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x300) || (u >= 0x2E80 && u < 0xA000) || (u >= 0xFF00 && u < 0xFFF0) ||
           u == u'\t';
}

// Fills columns [from, to) of every scanline, clipped to the image; writing through a QRgb pointer
// relies on a 32-bit format such as Format_RGB32.
void fillSpan(QImage &image, int from, int to, QRgb colour)
{
    from = std::max(0, from);
    to = std::min(image.width(), to);
    for (int y = 0; from < to && y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line + from, line + to, colour);
    }
}

// Copies the tile into the row image at x, clipped only left and right, at 4 bytes per pixel. With
// x = -3 and a 10-pixel tile, tile pixels 3 to 9 land at columns 0 to 6. Both images are
// m_rowHeight high.
void blit(QImage &row, int x, const QImage &tile)
{
    const int from = std::max(0, x);
    const int to = std::min(row.width(), x + tile.width());
    if (from >= to)
        return;
    uchar *dst = row.bits() + qsizetype(from) * 4;
    const uchar *src = tile.constBits() + qsizetype(from - x) * 4;
    const qsizetype dstStride = row.bytesPerLine();
    const qsizetype srcStride = tile.bytesPerLine();
    const size_t bytes = size_t(to - from) * 4;
    for (int y = 0; y < tile.height(); ++y)
        std::memcpy(dst + y * dstStride, src + y * srcStride, bytes);
}

} // namespace

TextPane::TextPane(QWidget *parent)
    : QAbstractScrollArea(parent), m_rows([this](char32_t c) {
          // Advances come back in kUnit steps, so a 7-pixel space gives a tab of 7 * 64 * 8 =
          // 3584. The lambda reads m_font when it is called, which is why takeFont sets the font
          // before remeasuring.
          const QFontMetricsF metrics(m_font);
          if (c == U'\t')
              return int(std::lround(metrics.horizontalAdvance(u' ') * kUnit * kTabSpaces));
          return int(std::lround(metrics.horizontalAdvance(QString::fromUcs4(&c, 1)) * kUnit));
      })
{
    setFocusPolicy(Qt::StrongFocus);
    // The pane paints every pixel itself: moving what it shows is a copy, not a repaint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // The scroll bars paint their whole area: what lies beneath them is not painted again
    // each time they move.
    verticalScrollBar()->setAutoFillBackground(true);
    horizontalScrollBar()->setAutoFillBackground(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A bar is up to date before the operator works it.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    m_barTimer.setSingleShot(true);
    QObject::connect(&m_barTimer, &QTimer::timeout, this, [this] { syncBars(); });
    takeFont();
}

void TextPane::takeFont()
{
    // Each character is drawn at the advance it was measured with: no kerning, no
    // ligatures (Latin text needs no shaping, and drawing without it is faster).
    m_font = font();
    m_font.setKerning(false);
    m_font.setStyleStrategy(QFont::StyleStrategy(m_font.styleStrategy() | QFont::PreferNoShaping));
    const QFontMetrics metrics(m_font);
    // Tiles are bitmaps of glyphs in the old font, so they are dropped.
    m_tiles.clear();
    m_rowHeight = std::max(1, metrics.lineSpacing());
    m_ascent = metrics.ascent();
    // The bottom state and the top row's text offset must be taken before remeasure changes the
    // rows; rowAt then puts the same text back at the top.
    const bool follow = atBottom();
    const qsizetype top = m_rows.rowStart(m_top);
    m_rows.remeasure();
    showFrom(m_rows.rowAt(top), follow);
}

void TextPane::setPlainText(const QString &shown)
{
    const bool follow = atBottom();
    m_rows.setText(shown);
    // Old offsets do not refer to the new text, so the selection collapses to the start. The top
    // keeps its row number, not its text.
    m_anchor = m_cursor = 0;
    showFrom(m_top, follow);
}

void TextPane::append(QStringView shown)
{
    if (shown.isEmpty())
        return;
    // This must be taken before the append raises lastTop; afterwards a pane that was at the end
    // would no longer count as following.
    const bool follow = atBottom();
    const int changed = m_rows.append(shown);
    // Following the end scrolls by moving the rows already shown; only the rows the new
    // text touched are painted.
    if (follow)
        scrollTo(lastTop());
    // changed is the first row the new text touched. With m_top 10, 16-pixel rows and changed 30,
    // y is 4 + 320 = 324, so a 300-pixel viewport repaints nothing.
    const int y = kMargin + (changed - m_top) * m_rowHeight;
    if (y < viewport()->height())
        viewport()->update(0, std::max(0, y), viewport()->width(), viewport()->height());
    syncBarsLater();
}

void TextPane::setWordWrap(bool on)
{
    if (on == m_wrap)
        return;
    m_wrap = on;
    const qsizetype top = m_rows.rowStart(m_top);
    const bool follow = atBottom();
    // The width is the viewport's inner width in 1/64 pixels, or 0 when not wrapping.
    m_rows.setWrapWidth(on ? (viewport()->width() - 2 * kMargin) * kUnit : 0);
    // Wrapped rows fit the width, so the horizontal offset goes back to the left edge.
    horizontalScrollBar()->setValue(0);
    showFrom(m_rows.rowAt(top), follow);
}

void TextPane::setSelection(qsizetype anchor, qsizetype cursor)
{
    const qsizetype end = m_rows.text().size();
    m_anchor = std::clamp<qsizetype>(anchor, 0, end);
    m_cursor = std::clamp<qsizetype>(cursor, 0, end);
    viewport()->update();
}

QString TextPane::selectedText() const
{
    return m_rows.copied(std::min(m_anchor, m_cursor), std::max(m_anchor, m_cursor));
}

int TextPane::visibleRows() const
{
    // A viewport 100 pixels high with 16-pixel rows holds (100 - 4) / 16 = 6 rows. The result is
    // never below 1, even in a tiny pane.
    return std::max(1, (viewport()->height() - kMargin) / m_rowHeight);
}

int TextPane::lastTop() const
{
    return std::max(0, m_rows.rowCount() - visibleRows());
}

void TextPane::scrollTo(int top)
{
    top = std::clamp(top, 0, lastTop());
    if (top == m_top)
        return;
    // dy is positive when moving up. viewport()->scroll copies the pixels and repaints only the
    // strip it uncovers. The bars are left for syncBars.
    const int dy = (m_top - top) * m_rowHeight;
    m_top = top;
    viewport()->scroll(0, dy);
}

void TextPane::showFrom(int top, bool follow)
{
    // After a reflow the pixels no longer match the rows, so the whole viewport is repainted and
    // the bars are updated at once.
    m_top = follow ? lastTop() : std::min(top, lastTop());
    syncBars();
    viewport()->update();
}

void TextPane::syncBars()
{
    m_barTimer.stop();
    // setRange and setValue can call scrollContentsBy; the flag keeps that call from being treated
    // as a move by the operator.
    m_settingBars = true;
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, lastTop());
    v->setPageStep(visibleRows());
    v->setSingleStep(1);
    v->setValue(m_top);
    QScrollBar *h = horizontalScrollBar();
    // The range is the widest row in pixels plus both margins, minus the viewport width. For
    // example, 64000 units is 1000 pixels, so an 800-pixel viewport gets a range of 0 to 208.
    // While wrapping, the range is 0.
    const int wide = m_wrap ? 0 : m_rows.widest() / kUnit + 2 * kMargin;
    h->setRange(0, std::max(0, wide - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(std::max(1, m_rowHeight));
    m_settingBars = false;
}

void TextPane::syncBarsLater()
{
    // The timer is not restarted while it runs, so a steady stream still updates the bars once per
    // kBarMs rather than postponing them forever.
    if (!m_barTimer.isActive())
        m_barTimer.start(kBarMs);
}

void TextPane::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const bool follow = atBottom();
    const qsizetype top = m_rows.rowStart(m_top);
    if (m_wrap)
        m_rows.setWrapWidth((viewport()->width() - 2 * kMargin) * kUnit);
    showFrom(m_rows.rowAt(top), follow);
}

void TextPane::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        takeFont();
    else if (event->type() == QEvent::PaletteChange) {
        // Tiles have the Base, Highlight and text colours baked in.
        m_tiles.clear();
        viewport()->update();
    }
}

void TextPane::scrollContentsBy(int dx, int)
{
    // Horizontal moves shift pixels. The vertical offset is applied row by row through scrollTo,
    // so dy is ignored.
    if (dx != 0)
        viewport()->scroll(dx, 0);
    // The vertical bar moved by the operator (bringing it up to date moves nothing: the
    // pane already shows m_top).
    if (!m_settingBars)
        scrollTo(verticalScrollBar()->value());
}

bool TextPane::eventFilter(QObject *watched, QEvent *event)
{
    // The event is never consumed: the bar still gets its press or wheel, now against an
    // up-to-date range.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel)
        syncBars();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TextPane::wheelEvent(QWheelEvent *event)
{
    // The bar is updated first because the base class turns the wheel into a move of the vertical
    // bar.
    syncBars();
    QAbstractScrollArea::wheelEvent(event);
}

QString TextPane::shown(QStringView piece) const
{
    QString s = piece.toString();
    s.replace(u'\t', QString(kTabSpaces, u' '));
    return s;
}

TextPane::RowSelection TextPane::selectionIn(qsizetype start, qsizetype end) const
{
    // For a row [10, 20), a selection [15, 30) gives {15, 20, true}, and a selection [5, 8) gives
    // {10, 10, false}.
    const qsizetype selFrom = std::min(m_anchor, m_cursor);
    const qsizetype selTo = std::max(m_anchor, m_cursor);
    if (selFrom == selTo)
        return {end, end, false};
    // A selection that goes on past the row's end shows a little beyond its text.
    return {std::clamp(selFrom, start, end), std::clamp(selTo, start, end),
            selFrom <= end && selTo > end};
}

void TextPane::drawRow(QPainter &painter, int row, int y) const
{
    const qsizetype start = m_rows.rowStart(row);
    const qsizetype end = m_rows.rowEnd(row);
    const auto [from, to, onward] = selectionIn(start, end);
    const QPalette &pal = palette();
    const qreal left = kMargin - horizontalScrollBar()->value();
    const qreal baseline = y + m_ascent;
    const auto xOf = [&](qsizetype at) { return left + qreal(m_rows.xOf(row, at)) / kUnit; };
    if (from < to || onward) {
        // The highlight is painted before the text. When the selection runs on past the row's end,
        // the highlight reaches m_rowHeight / 4 further, which is 4 pixels for 16-pixel rows.
        const qreal right = onward ? xOf(end) + m_rowHeight / 4.0 : xOf(to);
        painter.fillRect(QRectF(xOf(from), y, right - xOf(from), m_rowHeight),
                         pal.color(QPalette::Highlight));
    }
    const QStringView text(m_rows.text());
    const auto draw = [&](qsizetype a, qsizetype b, QPalette::ColorRole role) {
        if (a >= b)
            return;
        painter.setPen(pal.color(role));
        // Each of the three pieces starts at its measured x, so text drawn here lines up with
        // tiled rows; a piece at the row start uses left directly.
        painter.drawText(QPointF(a == start ? left : xOf(a), baseline), shown(text.mid(a, b - a)));
    };
    draw(start, from, QPalette::Text);
    draw(from, to, QPalette::HighlightedText);
    draw(to, end, QPalette::Text);
}

const QImage &TextPane::tile(char16_t c, int advance, bool selected)
{
    // The character fills the low 16 bits and bit 16 marks the selected variant, so each character
    // has at most two tiles.
    const quint32 key = quint32(c) | (selected ? 0x10000u : 0u);
    const auto known = m_tiles.constFind(key);
    if (known != m_tiles.cend())
        return *known;
    // At kMaxTiles the whole cache is dropped rather than trimmed, and tiles are rebuilt on
    // demand.
    if (m_tiles.size() >= kMaxTiles)
        m_tiles.clear();
    const QPalette &pal = palette();
    const QString s(1, QChar(c));
    // The width rounds the advance up to whole pixels, with a minimum of 1: an advance of 450
    // units gives (450 + 63) / 64 = 8 pixels.
    QImage image(std::max(1, (advance + kUnit - 1) / kUnit), m_rowHeight, QImage::Format_RGB32);
    image.fill(pal.color(selected ? QPalette::Highlight : QPalette::Base));
    QPainter p(&image);
    p.setFont(m_font);
    p.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    p.drawText(QPointF(0, m_ascent), s);
    p.end();
    return *m_tiles.insert(key, image);
}

bool TextPane::drawTiledRow(QPainter &painter, int row, int y)
{
    const qsizetype start = m_rows.rowStart(row);
    const qsizetype end = m_rows.rowEnd(row);
    const QStringView text(m_rows.text());
    // Every character is checked before anything is drawn, so a refusal leaves the painter
    // untouched for drawRow.
    for (qsizetype i = start; i < end; ++i) {
        if (!tileable(text[i]))
            return false;
    }
    const int width = viewport()->width();
    // One row image is reused for all rows and is rebuilt only when the viewport width or the row
    // height changes.
    if (m_rowImage.width() != width || m_rowImage.height() != m_rowHeight)
        m_rowImage = QImage(width, m_rowHeight, QImage::Format_RGB32);
    const QPalette &pal = palette();
    m_rowImage.fill(pal.color(QPalette::Base));
    const int left = kMargin - horizontalScrollBar()->value();
    const auto [from, to, onward] = selectionIn(start, end);
    const auto xOf = [&](qsizetype at) { return left + m_rows.xOf(row, at) / kUnit; };
    if (from < to || onward) {
        const int right = onward ? xOf(end) + m_rowHeight / 4 : xOf(to);
        fillSpan(m_rowImage, xOf(from), right, pal.color(QPalette::Highlight).rgb());
    }
    int x = 0; // in 1/64 pixels from the row's left edge
    for (qsizetype i = start; i < end; ++i) {
        int length = 1;
        const int a = m_rows.advance(i, &length);
        const char16_t u = text[i].unicode();
        if (u != u' ' && u != u'\t')
            blit(m_rowImage, left + (x + kUnit / 2) / kUnit, tile(u, a, i >= from && i < to));
        x += a;
    }
    painter.drawImage(QPoint(0, y), m_rowImage);
    return true;
}

void TextPane::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QColor base = palette().color(QPalette::Base);
    painter.setFont(m_font);
    const int top = m_top;
    // These are the rows the dirty rect cuts. With m_top 10, 16-pixel rows and an area from y 0 to
    // 99, first is 10 and last is 10 + 95 / 16 = 15, capped at the last row.
    const int first = top + std::max(0, (area.top() - kMargin) / m_rowHeight);
    const int last =
        std::min(m_rows.rowCount() - 1, top + std::max(0, (area.bottom() - kMargin) / m_rowHeight));
    // Around the rows: the margin above them and what lies below the last.
    QRegion around(area);
    // The viewport is opaque-painted, so every pixel must be painted here. When no row falls in
    // the area, the whole area is filled with Base.
    if (first <= last)
        around -= QRect(area.left(), kMargin + (first - top) * m_rowHeight, area.width(),
                        (last - first + 1) * m_rowHeight);
    for (const QRect &r : around)
        painter.fillRect(r, base);
    for (int r = first; r <= last; ++r) {
        const int y = kMargin + (r - top) * m_rowHeight;
        if (drawTiledRow(painter, r, y))
            continue;
        // drawRow paints only the highlight and the glyphs, so its strip is cleared first.
        painter.fillRect(QRect(area.left(), y, area.width(), m_rowHeight), base);
        drawRow(painter, r, y);
    }
}

qsizetype TextPane::offsetAt(QPoint point) const
{
    const int y = point.y() - kMargin;
    // A point in the top margin picks the row above m_top, and the row is clamped to the pane's
    // rows. x becomes 1/64 pixels from the text's left edge, with the horizontal scroll included.
    const int row = std::clamp(m_top + (y < 0 ? -1 : y / m_rowHeight), 0, m_rows.rowCount() - 1);
    const int x = (point.x() - kMargin + horizontalScrollBar()->value()) * kUnit;
    return m_rows.offsetAt(row, x);
}

void TextPane::keyPressEvent(QKeyEvent *event)
{
    // The bars are brought up to date before triggerAction moves them. Keys only scroll: the pane
    // has no caret.
    syncBars();
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        // Copy with an empty selection leaves the clipboard as it was.
        if (m_anchor != m_cursor)
            QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, m_rows.text().size());
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    case Qt::Key_Home:
        (ctrl ? v : h)->triggerAction(QAbstractSlider::SliderToMinimum);
        return;
    case Qt::Key_End:
        (ctrl ? v : h)->triggerAction(QAbstractSlider::SliderToMaximum);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextPane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press collapses the selection to the clicked offset, and a drag then moves only the cursor
    // end.
    m_anchor = m_cursor = offsetAt(event->position().toPoint());
    m_selecting = true;
    viewport()->update();
}

void TextPane::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->position().toPoint();
    // Dragging past the top or the bottom scrolls a row at a time.
    syncBars();
    // Moving the bar calls scrollContentsBy, which scrolls the rows, so the offset below is read
    // against the new top.
    if (p.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (p.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const qsizetype at = offsetAt(p);
    if (at != m_cursor) {
        m_cursor = at;
        viewport()->update();
    }
}

void TextPane::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_selecting = false;
}

void TextPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word around the clicked offset becomes the selection. m_selecting is cleared so that
    // moving the mouse afterwards leaves the selection alone.
    const auto [from, to] = m_rows.wordAt(offsetAt(event->position().toPoint()));
    m_anchor = from;
    m_cursor = to;
    m_selecting = false;
    viewport()->update();
}

} // namespace bt
