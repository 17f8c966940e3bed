#pragma once
// The page printer printboy (draws text on the window surface inside Label1, page by page,
// appending each full page to the capture log "/110.txt") and the capture log viewer on a
// mouse-down on Label1.

#include <QString>

namespace bt
{
class Session;

void printboy(Session &f, const QString &girl);
// Moves the draw position to the page start: the top-left corner of Label1.
void toPageStart(Session &f);
void label1MouseDown(Session &f, int button, int shift);
// The system refused pages of the capture log (they stay held for the next page): the
// operator is told once.
void captureLogRefused(Session &f, const QString &why);
// The capture log could not be started afresh (at start-up, or when machine control goes
// on): the operator is told once that this run's pages are not kept.
void captureLogNotRestarted(Session &f, const QString &why);
// Ctrl+O: the page printer breaks its lines at LF instead of CR, or back.
void toggleLineBreak(Session &f);
} // namespace bt
