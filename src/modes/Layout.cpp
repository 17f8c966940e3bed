/*
 * Lays out the window at start-up and on every resize. The label and the text views take 80% of
 * the window, centred, and the right-hand column sits 1.6 control widths in from the right edge. A
 * resize also paints the background picture at once and arms Timer6, whose single tick paints it
 * again and disarms itself.
 */
#include "modes/Layout.h"

#include "state/Session.h"
#include "textlog/LineSplitters.h"
#include "textlog/PagePrinter.h"

#include <cmath>

namespace bt
{

// Example: W 10000 and H 8000 give 8000 by 6400, left 1000 and top (8000-6400-500)/2 = 550. The
// second read takes the size the control actually accepted.
void placeWorkingArea(Control &c, double windowWidth, double windowHeight)
{
    Rect r = c.geometry();
    r.width = float(0.8 * windowWidth);
    r.height = float(0.8 * windowHeight);
    c.setGeometry(r);
    r = c.geometry();
    r.left = float((windowWidth - r.width) / 2);
    r.top = float((windowHeight - r.height - 500) / 2);
    c.setGeometry(r);
}

// Example: W 10000 and width 1000 give 8400; the value passes through float before it is returned.
double columnLeft(double windowWidth, double buttonWidth)
{
    return float(windowWidth - buttonWidth - 0.6 * buttonWidth);
}

void placeStartupControls(Session &f)
{
    const double w = f.ui.window.width();
    const double h = f.ui.window.height();
    placeWorkingArea(f.ui.RichTextBox1, w, h);
    Rect r3 = f.ui.RichTextBox1.geometry();
    f.ui.RichTextBox3.setGeometry(r3);
    f.ui.Option1(0).setLeft(columnLeft(w, f.ui.Option1(0).geometry().width));
    f.ui.Text1.setLeft(columnLeft(w, f.ui.Text1.geometry().width));
    f.ui.Option1(1).setLeft(columnLeft(w, f.ui.Option1(1).geometry().width));
    f.ui.Option1(2).setLeft(columnLeft(w, f.ui.Option1(2).geometry().width));
    // Option2 uses Option1(2)'s width and Option1(3) takes its left, so the three line up.
    f.ui.Option2.setLeft(columnLeft(w, f.ui.Option1(2).geometry().width));
    f.ui.Option1(3).setLeft(f.ui.Option1(2).geometry().left);
}

namespace
{

// Image1 takes the screen's size and the picture "\top1.jpg", read from disk each time, is
// drawn stretched to it from the window's top-left corner. A missing or undecodable file
// paints nothing.
void paintBackgroundPicture(Session &f)
{
    f.mode.image1.width = f.ui.window.screenWidth();
    f.mode.image1.height = f.ui.window.screenHeight();
    f.ui.surface.drawPicture(f.files.path(file::backgroundPicture),
                             Rect{0, 0, f.mode.image1.width, f.mode.image1.height});
}

// A position as a whole number: rounded half to even, kept inside the int range.
int toWholePosition(double v)
{
    if (!(v > -2147483648.0)) // also NaN
        return 0;
    if (v > 2147483647.0)
        return 2147483647;
    // std::nearbyint follows the current rounding mode, half to even by default: 2.5 gives 2 and
    // 3.5 gives 4.
    return int(std::nearbyint(v));
}

} // namespace

void formResize(Session &f)
{
    const double w = f.ui.window.width();
    const double h = f.ui.window.height();
    placeWorkingArea(f.ui.Label1, w, h);
    f.ui.Text1.setLeft(columnLeft(w, f.ui.Text1.geometry().width));
    placeWorkingArea(f.ui.RichTextBox1, w, h);
    placeWorkingArea(f.ui.RichTextBox3, w, h);
    f.ui.Option1(0).setLeft(columnLeft(w, f.ui.Option1(0).geometry().width));
    bsfun(f, f.script.bstring);
    toPageStart(f);
    f.ui.RichTextBox1.setSelStart(toWholePosition(f.receive.goodgirl));
    f.ui.Option1(2).setLeft(columnLeft(w, f.ui.Option1(2).geometry().width));
    f.ui.Option2.setLeft(columnLeft(w, f.ui.Option1(2).geometry().width));
    f.ui.Option1(3).setLeft(f.ui.Option1(2).geometry().left);
    f.ui.Option1(1).setLeft(columnLeft(w, f.ui.Option1(1).geometry().width));
    f.ui.Label2.setVisible(false);
    paintBackgroundPicture(f);
    // Timer6 paints the picture once more and then disarms itself, so each resize gives one later
    // repaint.
    f.ui.Timer6.setEnabled(true);
}

void timer6Tick(Session &f)
{
    paintBackgroundPicture(f);
    f.ui.Timer6.setEnabled(false);
}

} // namespace bt
