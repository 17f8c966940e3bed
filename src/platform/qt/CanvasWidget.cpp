#include "CanvasWidget.h"

#include "platform/qt/Twips.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QRadialGradient>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cstring>

namespace bt
{

namespace
{
// Queued characters rendered at the latest when this many are waiting (a hidden window
// gets no repaints).
constexpr size_t kMaxQueued = 8192;
// Drawing goes on screen at most once per frame.
constexpr qint64 kFrameMs = 33;

bool drawsNothing(char16_t c)
{
    return c < 32 || c == 127;
}

// A text of one character that is queued rather than drawn at once.
bool isQueuedChar(const QString &text)
{
    return text.size() == 1 && !text.at(0).isSurrogate();
}
} // namespace

CanvasWidget::CanvasWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_asciiWidths.fill(-1);
    m_updateTimer.setSingleShot(true);
    QObject::connect(&m_updateTimer, &QTimer::timeout, this, [this] {
        m_updateDue = false;
        m_sinceUpdate.start();
        // What a text view covers is painted from the layer when the view goes away; queued
        // characters it covers wait there too (a wipe may drop them before they ever show).
        const QRegion open = QRegion(rect()).subtracted(covered());
        if (!m_queued.empty() && queuedRegion().intersects(open))
            flushQueuedMeeting(open);
        const QRegion region = m_dirty.region().intersected(open);
        m_dirty.clear();
        if (!region.isEmpty())
            update(region);
    });
}

void CanvasWidget::Runs::add(const QRect &box)
{
    if (box.isEmpty())
        return;
    if (!m_run.isEmpty() && box.top() == m_run.top() && box.height() == m_run.height() &&
        box.left() <= m_run.right() + 1 && box.right() + 1 >= m_run.left()) {
        m_run |= box;
        return;
    }
    if (!m_run.isEmpty())
        m_done += m_run;
    m_run = box;
}

void CanvasWidget::Runs::add(const QRegion &region)
{
    if (!m_run.isEmpty()) {
        m_done += m_run;
        m_run = QRect();
    }
    m_done += region;
}

void CanvasWidget::Runs::clear()
{
    m_run = QRect();
    m_done = QRegion();
}

QRegion CanvasWidget::covered() const
{
    QRegion r;
    for (const QObject *o : children()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(o);
        if (!area || !area->isVisible())
            continue;
        // An opaque viewport, and around it the frame and scroll bar, which the style
        // paints whole.
        const QWidget *port = area->viewport();
        if (port && port->isVisible() &&
            (port->autoFillBackground() || port->testAttribute(Qt::WA_OpaquePaintEvent)))
            r += area->geometry();
    }
    return r;
}

double CanvasWidget::workOutTpp() const
{
    m_tpp = twipsPerPixel(this);
    return m_tpp;
}

void CanvasWidget::setCaption(const QString &caption)
{
    // A caption set again unchanged costs the window manager nothing.
    if (caption != windowTitle())
        setWindowTitle(caption);
}

CanvasWidget::~CanvasWidget()
{
    endPainter();
}

double CanvasWidget::width() const
{
    return toTwips(frameGeometry().width(), this);
}
double CanvasWidget::height() const
{
    return toTwips(frameGeometry().height(), this);
}

double CanvasWidget::screenWidth() const
{
    const QScreen *s = screen();
    return toTwips(s ? s->geometry().width() : 1024, this);
}

double CanvasWidget::screenHeight() const
{
    const QScreen *s = screen();
    return toTwips(s ? s->geometry().height() : 768, this);
}

void CanvasWidget::setBackgroundColor(Rgb colour)
{
    m_background = QColor(colour.r, colour.g, colour.b);
    update();
}

void CanvasWidget::setBackgroundPicture(bool shown)
{
    m_pictureShown = shown;
    m_loaded = QImage();
    update();
}

bool CanvasWidget::loadPicture(const QString &file)
{
    QImageReader reader(file);
    QImage img = reader.read();
    if (img.isNull())
        return false;
    m_loaded = img.convertToFormat(QImage::Format_RGB32);
    m_pictureShown = true;
    update();
    return true;
}

void CanvasWidget::ensureLayer()
{
    const QSize want = size().expandedTo(QSize(1, 1));
    if (!m_layer.isNull() && m_layer.width() >= want.width() && m_layer.height() >= want.height())
        return;
    endPainter();
    QImage grown(want.expandedTo(m_layer.size()), QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!m_layer.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_layer);
    }
    m_layer = std::move(grown);
}

QPainter &CanvasWidget::painter()
{
    ensureLayer();
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_layer);
        m_painter->setFont(font());
        m_painter->setPen(palette().color(QPalette::WindowText));
        m_painter->setRenderHint(QPainter::TextAntialiasing);
    }
    return *m_painter;
}

void CanvasWidget::endPainter()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

void CanvasWidget::drawText(double x, double y, const QString &text)
{
    const double px = x / tpp();
    const double py = y / tpp();
    if (isQueuedChar(text)) {
        queueChar(px, py, text.at(0).unicode());
        return;
    }
    flushQueued();
    QPainter &p = painter();
    const QFontMetricsF fm(font(), &m_layer);
    p.drawText(QPointF(px, py + fm.ascent()), text);
    markDrawn(QRectF(px - 2, py, fm.horizontalAdvance(text) + 4, fm.height() + 2));
}

void CanvasWidget::queueChar(double px, double py, char16_t c)
{
    // A character is only queued here: where it goes on screen is worked out when the
    // queue is rendered, and a wipe before that costs nothing more.
    if (drawsNothing(c))
        return;
    if (m_queued.empty())
        scheduleUpdate();
    m_queued.push_back({QPointF(px, py), c});
    if (m_queued.size() >= kMaxQueued)
        flushQueued();
}

double CanvasWidget::drawChar(double x, double y, const QString &text)
{
    if (!isQueuedChar(text)) {
        drawText(x, y, text);
        return textWidth(text);
    }
    const char16_t c = text.at(0).unicode();
    queueChar(x / tpp(), y / tpp(), c);
    return charWidth(c);
}

double CanvasWidget::textWidth(const QString &text) const
{
    if (text.size() == 1)
        return charWidth(text.at(0).unicode());
    const QFontMetricsF fm(font(), this);
    return fm.horizontalAdvance(text) * tpp();
}

double CanvasWidget::workOutCharWidth(char16_t c) const
{
    const bool ascii = c < m_asciiWidths.size();
    if (!ascii) {
        const auto it = m_widths.constFind(c);
        if (it != m_widths.cend())
            return *it;
    }
    const QFontMetricsF fm(font(), this);
    const double w = fm.horizontalAdvance(QString(QChar(c))) * tpp();
    if (ascii)
        m_asciiWidths[c] = w;
    else
        m_widths.insert(c, w);
    return w;
}

QRegion CanvasWidget::queuedRegion()
{
    if (m_queuedRegionOf == m_queued.size())
        return m_queuedRegionCache;
    Runs runs;
    for (const Queued &q : m_queued)
        runs.add(boxOf(q));
    m_queuedRegionCache = runs.region();
    m_queuedRegionOf = m_queued.size();
    return m_queuedRegionCache;
}

QRect CanvasWidget::boxOf(const Queued &q)
{
    if (m_lineHeight < 0)
        m_lineHeight = QFontMetricsF(font(), &m_layer).height();
    // With room for antialiasing and glyphs that reach past their advance.
    const double w = charWidth(q.c) / tpp();
    return QRectF(q.at.x() - 4, q.at.y() - 2, w + 8, m_lineHeight + 4).toAlignedRect();
}

void CanvasWidget::flushQueuedMeeting(const QRegion &open)
{
    // Under a shown text view only the characters at its edges can show: the others stay
    // queued, for a wipe to drop or the view's going away to render.
    std::vector<Queued> now, later;
    for (const Queued &q : m_queued)
        (open.intersects(boxOf(q)) ? now : later).push_back(q);
    if (later.empty()) {
        flushQueued();
        return;
    }
    m_queued.swap(now);
    m_queuedRegionOf = kNotWorkedOut;
    flushQueued();
    m_queued.swap(later);
    m_queuedRegionOf = kNotWorkedOut;
}

const CanvasWidget::Glyph &CanvasWidget::glyph(char16_t c)
{
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end())
        return *it;
    // Lay the character out once, the way a text draw would: this picks the font that
    // has it (the window font or a fallback) and its glyph.
    Glyph g;
    QTextLayout layout(QString(QChar(c)), font(), &m_layer);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (!runs.isEmpty() && !runs.first().glyphIndexes().isEmpty()) {
        const QGlyphRun &run = runs.first();
        const QRawFont raw = run.rawFont();
        auto f = std::find(m_rawFonts.begin(), m_rawFonts.end(), raw);
        if (f == m_rawFonts.end())
            f = m_rawFonts.insert(m_rawFonts.end(), raw);
        g.font = int(f - m_rawFonts.begin());
        g.index = run.glyphIndexes().first();
        g.offset = run.positions().first();
    }
    return *m_glyphs.insert(c, g);
}

void CanvasWidget::flushQueued(bool repaint)
{
    if (m_queued.empty())
        return;
    const QRegion area = queuedRegion();
    m_drawn.add(area);
    if (repaint)
        markDirty(area);
    // One glyph run per font, in drawing order within each font; characters of different
    // fonts do not overlap on a page, so the order between fonts does not show.
    std::vector<QList<quint32>> indexes(m_rawFonts.size());
    std::vector<QList<QPointF>> positions(m_rawFonts.size());
    for (const Queued &q : m_queued) {
        const Glyph &g = glyph(q.c);
        if (g.font < 0)
            continue;
        if (size_t(g.font) >= indexes.size()) {
            indexes.resize(m_rawFonts.size());
            positions.resize(m_rawFonts.size());
        }
        indexes[size_t(g.font)].append(g.index);
        positions[size_t(g.font)].append(q.at + g.offset);
    }
    dropQueued();
    QPainter &p = painter();
    for (size_t f = 0; f < indexes.size(); ++f) {
        if (indexes[f].isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(m_rawFonts[f]);
        run.setGlyphIndexes(indexes[f]);
        run.setPositions(positions[f]);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
}

void CanvasWidget::markDrawn(const QRectF &r)
{
    if (r.isEmpty())
        return;
    const QRegion box(r.toAlignedRect().adjusted(-2, -2, 2, 2));
    m_drawn.add(box);
    markDirty(box);
}

void CanvasWidget::markDirty(const QRegion &r)
{
    m_dirty.add(r);
    scheduleUpdate();
}

void CanvasWidget::dropQueued()
{
    m_queued.clear();
    if (m_queuedRegionOf != 0) {
        m_queuedRegionOf = 0;
        m_queuedRegionCache = QRegion();
    }
}

void CanvasWidget::scheduleUpdate()
{
    // Asked at the first character of every page: a flag, not the timer's own state, so
    // that a flood's pages do not each reach into the timer.
    if (m_updateDue)
        return;
    m_updateDue = true;
    const qint64 since = m_sinceUpdate.isValid() ? m_sinceUpdate.elapsed() : kFrameMs;
    m_updateTimer.start(int(std::max<qint64>(0, kFrameMs - since)));
}

void CanvasWidget::dropFontCaches()
{
    flushQueued();
    endPainter();
    m_glyphs.clear();
    m_rawFonts.clear();
    m_widths.clear();
    m_asciiWidths.fill(-1);
    m_lineHeight = -1;
    m_tpp = -1;
}

void CanvasWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        dropFontCaches();
    QWidget::changeEvent(event);
}

bool CanvasWidget::event(QEvent *event)
{
    // Another screen may have another resolution: sizes in twips change with it.
    if (event->type() == QEvent::ScreenChangeInternal)
        dropFontCaches();
    return QWidget::event(event);
}

bool CanvasWidget::drawPicture(const QString &file, const Rect &target)
{
    QImageReader reader(file);
    const QImage img = reader.read();
    if (img.isNull())
        return false;
    flushQueued();
    QPainter &p = painter();
    const QRectF where(target.left / tpp(), target.top / tpp(), target.width / tpp(),
                       target.height / tpp());
    p.drawImage(where, img);
    markDrawn(where);
    return true;
}

void CanvasWidget::cls()
{
    // Characters still queued were never rendered: dropping them is all their wipe takes.
    dropQueued();
    if (m_drawn.isEmpty())
        return; // nothing rendered since the last wipe: a flood's pages mostly
    endPainter();
    // Only what was rendered since the last wipe needs clearing and repainting.
    const QRegion area = m_drawn.region().intersected(m_layer.rect());
    for (const QRect &r : area) {
        const qsizetype bytes = qsizetype(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memset(m_layer.scanLine(y) + qsizetype(r.left()) * 4, 0, size_t(bytes));
    }
    if (!area.isEmpty())
        markDirty(area);
    m_drawn.clear();
}

QImage CanvasWidget::layer()
{
    flushQueued();
    endPainter();
    return m_layer;
}

QImage CanvasWidget::builtInPicture(const QSize &size)
{
    // A quiet bench scene of our own: a green-grey gradient with a faint grid of ports.
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, img.width(), img.height());
    g.setColorAt(0, QColor(206, 222, 206));
    g.setColorAt(1, QColor(168, 196, 176));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(150, 178, 158));
    const int step = 36;
    for (int y = step; y < img.height(); y += step) {
        for (int x = step; x < img.width(); x += step) {
            p.drawRect(x - 8, y - 5, 16, 10);
        }
    }
    QRadialGradient glow(img.width() * 0.7, img.height() * 0.3, img.width() * 0.5);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);
    return img;
}

void CanvasWidget::paintEvent(QPaintEvent *event)
{
    const QRegion region = event->region();
    // Queued characters this paint meets are rendered now (all of them: a queue is rendered
    // whole); only what this paint does not cover of them is left for the next frame. A
    // paint elsewhere (around a scroll bar over the page) leaves the queue as it is.
    if (!m_queued.empty() && queuedRegion().intersects(region)) {
        const QRegion rest = queuedRegion().subtracted(region);
        flushQueued(false);
        if (!rest.isEmpty())
            markDirty(rest);
    }
    endPainter();
    QPainter p(this);
    if (m_pictureShown && m_loaded.isNull() && m_picture.size() != size())
        m_picture = builtInPicture(size()); // once per size
    for (const QRect &r : region) {
        if (m_pictureShown && !m_loaded.isNull()) {
            p.fillRect(r, m_background);
            p.drawImage(r.topLeft(), m_loaded, r);
        } else if (m_pictureShown) {
            p.drawImage(r, m_picture, r); // opaque: covers the background colour
        } else {
            p.fillRect(r, m_background);
        }
    }
    if (m_layer.isNull())
        return;
    // The layer is blended only where something was drawn.
    for (const QRect &r : region.intersected(m_drawn.region()))
        p.drawImage(r, m_layer, r);
}

void CanvasWidget::resizeEvent(QResizeEvent *event)
{
    ensureLayer();
    QWidget::resizeEvent(event);
}

} // namespace bt
