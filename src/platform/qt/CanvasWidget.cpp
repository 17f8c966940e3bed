#include "CanvasWidget.h"

#include "platform/qt/Twips.h"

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
} // namespace

CanvasWidget::CanvasWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_updateTimer.setSingleShot(true);
    QObject::connect(&m_updateTimer, &QTimer::timeout, this, [this] {
        m_sinceUpdate.start();
        update(m_dirty.toAlignedRect());
        m_dirty = QRectF();
    });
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
    const double px = x / twipsPerPixel(this);
    const double py = y / twipsPerPixel(this);
    if (m_lineHeight < 0)
        m_lineHeight = QFontMetricsF(font(), &m_layer).height();
    if (text.size() == 1 && !text.at(0).isSurrogate()) {
        const char16_t c = text.at(0).unicode();
        if (drawsNothing(c))
            return;
        m_queued.push_back({QPointF(px, py), c});
        const QRectF box(px - 2, py, textWidth(text) / twipsPerPixel(this) + 4, m_lineHeight + 2);
        m_queuedArea |= box;
        markDirty(box);
        if (m_queued.size() >= kMaxQueued)
            flushQueued();
        return;
    }
    flushQueued();
    QPainter &p = painter();
    const QFontMetricsF fm(font(), &m_layer);
    p.drawText(QPointF(px, py + fm.ascent()), text);
    markDrawn(QRectF(px - 2, py, fm.horizontalAdvance(text) + 4, fm.height() + 2));
}

double CanvasWidget::textWidth(const QString &text) const
{
    if (text.size() == 1) {
        const auto it = m_widths.constFind(text.at(0).unicode());
        if (it != m_widths.cend())
            return *it;
    }
    const QFontMetricsF fm(font(), this);
    const double w = toTwips(fm.horizontalAdvance(text), this);
    if (text.size() == 1)
        m_widths.insert(text.at(0).unicode(), w);
    return w;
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

void CanvasWidget::flushQueued()
{
    if (m_queued.empty())
        return;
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
    m_queued.clear();
    markDrawn(m_queuedArea);
    m_queuedArea = QRectF();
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
    m_drawn |= r.toAlignedRect().adjusted(-2, -2, 2, 2);
    markDirty(r);
}

void CanvasWidget::markDirty(const QRectF &r)
{
    m_dirty |= r;
    if (m_updateTimer.isActive())
        return;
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
    m_lineHeight = -1;
}

void CanvasWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        dropFontCaches();
    QWidget::changeEvent(event);
}

bool CanvasWidget::drawPicture(const QString &file, const Rect &target)
{
    QImageReader reader(file);
    const QImage img = reader.read();
    if (img.isNull())
        return false;
    flushQueued();
    QPainter &p = painter();
    p.drawImage(QRectF(target.left / twipsPerPixel(this), target.top / twipsPerPixel(this),
                       target.width / twipsPerPixel(this), target.height / twipsPerPixel(this)),
                img);
    markDrawn(QRectF(target.left / twipsPerPixel(this), target.top / twipsPerPixel(this),
                     target.width / twipsPerPixel(this), target.height / twipsPerPixel(this)));
    return true;
}

void CanvasWidget::cls()
{
    // Characters still queued were never rendered: dropping them is all their wipe takes.
    m_queued.clear();
    m_queuedArea = QRectF();
    endPainter();
    // Only what was rendered since the last wipe needs clearing.
    const QRect area = m_drawn.intersected(m_layer.rect());
    if (!area.isEmpty()) {
        const qsizetype bytes = qsizetype(area.width()) * 4;
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memset(m_layer.scanLine(y) + qsizetype(area.left()) * 4, 0, size_t(bytes));
        markDirty(area);
    }
    m_drawn = QRect();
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
    flushQueued();
    endPainter();
    QPainter p(this);
    const QRect r = event->rect();
    if (m_pictureShown && !m_loaded.isNull()) {
        p.fillRect(r, m_background);
        p.drawImage(r.topLeft(), m_loaded, r);
    } else if (m_pictureShown) {
        if (m_picture.size() != size())
            m_picture = builtInPicture(size());
        p.drawImage(r, m_picture, r); // opaque: covers the background colour
    } else {
        p.fillRect(r, m_background);
    }
    const QRect drawn = r.intersected(m_drawn);
    if (!m_layer.isNull() && !drawn.isEmpty())
        p.drawImage(drawn, m_layer, drawn);
}

void CanvasWidget::resizeEvent(QResizeEvent *event)
{
    ensureLayer();
    QWidget::resizeEvent(event);
}

} // namespace bt
