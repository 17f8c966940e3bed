#pragma once
// The main window's client area and frame: implements Window (caption, outer size, screen
// size, background colour, the built-in background picture) and Surface (persistent
// drawing of text and pictures in twips, wiped by cls()). What the surface draws goes onto
// a layer image kept across repaints, painted over the background colour and picture.
// The main window widget (app/) derives from it and adds the controls.
//
// The page printer draws one character per call, thousands per second. A single character
// is not drawn at once: it is queued with its position and the queue is rendered as glyph
// runs (each character's glyph and font looked up once and cached) before the layer is
// painted or read, so a page wiped before the next repaint costs almost nothing. Widths of
// single characters are cached too. Control characters (NUL, CR, LF, ...) draw nothing.
// The window is repainted over the union of what was drawn: at the next pass of the event
// loop after a quiet spell, and at most once per frame while drawing goes on.

#include "platform/Window.h"

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTimer>
#include <QWidget>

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
    void setCaption(const QString &caption) override { setWindowTitle(caption); }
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

    QPainter &painter();
    void endPainter();
    void ensureLayer();
    const Glyph &glyph(char16_t c);
    // Renders the queued characters onto the layer.
    void flushQueued();
    // Something was drawn there: repaint it, and wipe it at the next cls().
    void markDrawn(const QRectF &r);
    void markDirty(const QRectF &r);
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
    mutable QHash<char16_t, double> m_widths; // twips
    double m_lineHeight = -1;                 // pixels, for the repaint rectangle
    QRectF m_dirty;                           // to repaint at the next frame
    QRect m_drawn;                            // pixels rendered on the layer since the last cls()
    QRectF m_queuedArea;                      // where the queued characters go
    QTimer m_updateTimer;
    QElapsedTimer m_sinceUpdate;
};

} // namespace bt
