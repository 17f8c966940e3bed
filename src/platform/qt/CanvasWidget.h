#pragma once
// The main window's client area and frame: implements Window (caption, outer size, screen
// size, background colour, the built-in background picture) and Surface (persistent
// drawing of text and pictures in twips, wiped by cls()). What the surface draws goes onto
// a layer image kept across repaints, painted over the background colour and picture.
// The main window widget (app/) derives from it and adds the controls.

#include "platform/Window.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>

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

private:
    QPainter &painter();
    void endPainter();
    void ensureLayer();

    QImage m_layer;
    std::unique_ptr<QPainter> m_painter;
    QColor m_background{192, 208, 192};
    bool m_pictureShown = true;
    bool m_autoRedraw = false;
    QImage m_picture; // cached built-in picture at the current size
};

} // namespace bt
