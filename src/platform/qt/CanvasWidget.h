#pragma once
// The main window's client area and frame: implements Window (caption, outer size, screen
// size, background colour, the built-in background picture) and Surface (persistent
// drawing of text and pictures in twips, wiped by cls()). What the surface draws goes onto
// a layer image kept across repaints, painted over the background colour and picture.
// The main window widget (app/) derives from it and adds the controls.
//
// The page printer draws one character per call, thousands per second. A single character
// is not drawn at once: it is queued with its position, and the queue is rendered as glyph
// runs (each character's glyph and font looked up once and cached) before the layer is
// painted or read; where the queued characters go is worked out only then, so a page wiped
// before the next repaint costs a push per character and nothing more. Widths of single
// characters are cached too. Control characters (NUL, CR, LF, ...) draw nothing.
// The window is repainted over what was drawn, line run by line run (a page of short lines
// repaints its lines, not its bounding box): at the next pass of the event loop after a
// quiet spell, and at most once per frame while drawing goes on. Parts hidden under a
// shown text view are not repainted; they are painted from the layer when uncovered. A
// wipe clears and repaints only the runs drawn since the last one.

#include "platform/Window.h"

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

namespace bt
{

class CanvasWidget : public QWidget, public Window, public Surface
{
public:
    explicit CanvasWidget(QWidget *parent = nullptr);
    ~CanvasWidget() override;

    // Window
    QString caption() const override { return windowTitle(); }
    void setCaption(const QString &caption) override;
    double width() const override;
    double height() const override;
    double screenWidth() const override;
    double screenHeight() const override;
    void setBackgroundColor(Rgb colour) override;
    void setBackgroundPicture(bool shown) override;
    bool hasBackgroundPicture() const override { return m_pictureShown; }
    bool loadPicture(const QString &file) override;
    void show() override { QWidget::show(); }

    // Surface
    void drawText(double x, double y, const QString &text) override;
    double textWidth(const QString &text) const override;
    double drawChar(double x, double y, const QString &text) override;
    bool drawPicture(const QString &file, const Rect &target) override;
    void cls() override;
    void setAutoRedraw(bool on) override { m_autoRedraw = on; }

    // The drawing layer as it stands (for tests and screenshots).
    QImage layer();
    // The built-in background picture: a picture of our own, drawn in code.
    static QImage builtInPicture(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A character's glyph: which font draws it (an index into m_rawFonts, -1 for nothing),
    // its index there, and its position relative to the top-left corner of the text.
    struct Glyph {
        int font = -1;
        quint32 index = 0;
        QPointF offset;
    };
    struct Queued {
        QPointF at; // pixels, top-left corner of the character
        char16_t c;
    };

    // Rectangles added one character at a time, kept as runs along a line: a box that
    // continues the current run (same line, touching it) widens it; any other starts a new
    // run. The region is the union of the runs.
    class Runs
    {
    public:
        void add(const QRect &box);
        void add(const QRegion &region);
        bool isEmpty() const { return m_run.isEmpty() && m_done.isEmpty(); }
        QRegion region() const { return m_run.isEmpty() ? m_done : m_done.united(m_run); }
        void clear();

    private:
        QRect m_run;
        QRegion m_done;
    };

    QPainter &painter();
    double tpp() const { return m_tpp >= 0 ? m_tpp : workOutTpp(); } // twips per pixel
    double workOutTpp() const;
    // Queues one character at (px, py) pixels: rendered when the next frame is drawn.
    void queueChar(double px, double py, char16_t c);
    void endPainter();
    void ensureLayer();
    const Glyph &glyph(char16_t c);
    double charWidth(char16_t c) const // twips
    {
        if (c < m_asciiWidths.size() && m_asciiWidths[c] >= 0)
            return m_asciiWidths[c];
        return workOutCharWidth(c);
    }
    double workOutCharWidth(char16_t c) const;
    // Renders the queued characters onto the layer; with repaint, also marks them for the
    // next frame.
    void flushQueued(bool repaint = true);
    void dropQueued();
    // Renders the queued characters whose boxes meet the region; the others stay queued.
    void flushQueuedMeeting(const QRegion &open);
    // Where the queued characters go (kept while no character is added), and one of them.
    QRegion queuedRegion();
    QRect boxOf(const Queued &q);
    // Something was drawn there: repaint it, and wipe it at the next cls().
    void markDrawn(const QRectF &r);
    void markDirty(const QRegion &r);
    void scheduleUpdate();
    // What visible text views cover of the surface (an opaque viewport with its frame and
    // scroll bars).
    QRegion covered() const;
    void dropFontCaches();

    QImage m_layer;
    std::unique_ptr<QPainter> m_painter;
    QColor m_background{192, 208, 192};
    bool m_pictureShown = true;
    bool m_autoRedraw = false;
    QImage m_picture; // cached built-in picture at the current size
    QImage m_loaded;  // the window's picture loaded from a file, when there is one

    std::vector<Queued> m_queued;
    QHash<char16_t, Glyph> m_glyphs;
    std::vector<QRawFont> m_rawFonts;
    mutable QHash<char16_t, double> m_widths;      // twips
    mutable std::array<double, 128> m_asciiWidths; // twips, -1: not known yet
    double m_lineHeight = -1;                      // pixels, for the repaint rectangle
    mutable double m_tpp = -1;                     // twips per pixel, -1: not known yet
    Runs m_dirty;                                  // to repaint at the next frame
    Runs m_drawn;                                  // rendered on the layer since the last cls()
    QRegion m_queuedRegionCache;                   // queuedRegion() of the first ...
    size_t m_queuedRegionOf = 0;                   // ... this many queued characters
    static constexpr size_t kNotWorkedOut = size_t(-1);
    QTimer m_updateTimer;
    bool m_updateDue = false; // m_updateTimer runs
    QElapsedTimer m_sinceUpdate;
};

} // namespace bt
