#pragma once
// The window layout on every resize (working area and right-hand column in proportion to
// the window) and the background picture "\top1.jpg", painted at once and again by Timer6.
// Start-up places the views and the column with the same rules.

namespace bt
{
class Session;
class Control;

void formResize(Session &f);
void timer6Tick(Session &f);

// The working-area rule: width 0.8 W, height 0.8 H, centred, 250 twips above the middle;
// the centring uses the size the control reports after it was set.
void placeWorkingArea(Control &c, double windowWidth, double windowHeight);
// The right-hand column: left = W - 1.6 x the given width.
double columnLeft(double windowWidth, double buttonWidth);
// Start-up's placement of the views and the right-hand column.
void placeStartupControls(Session &f);
} // namespace bt
