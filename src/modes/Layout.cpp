#include "modes/Layout.h"

#include "session/Form1.h"

namespace bt
{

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

double columnLeft(double windowWidth, double buttonWidth)
{
    return float(windowWidth - buttonWidth - 0.6 * buttonWidth);
}

void placeStartupControls(Form1 &f)
{
    const double w = f.window.width();
    const double h = f.window.height();
    placeWorkingArea(f.RichTextBox1, w, h);
    Rect r3 = f.RichTextBox1.geometry();
    f.RichTextBox3.setGeometry(r3);
    f.Option1(0).setLeft(columnLeft(w, f.Option1(0).geometry().width));
    f.Text1.setLeft(columnLeft(w, f.Text1.geometry().width));
    f.Option1(1).setLeft(columnLeft(w, f.Option1(1).geometry().width));
    f.Option1(2).setLeft(columnLeft(w, f.Option1(2).geometry().width));
    f.Option2.setLeft(columnLeft(w, f.Option1(2).geometry().width));
    f.Option1(3).setLeft(f.Option1(2).geometry().left);
}

// Not built yet: the resize and the background picture come with the layout's issue.
void formResize(Form1 &) {}
void timer6Tick(Form1 &) {}

} // namespace bt
