#pragma once
// The MAC list query: picks the lines of "\MACautro.txt" that contain a key, drops
// repeats, writes "\betweenp.txt", fills qrec and lmc and shows the result view. Called by
// the MAC programming switch; the result view's double-click hides it.
//
// The list is read with its line ends made CR LF (a line may end at CR LF, LF or CR);
// macListLineEndsChanged tells whether any had another form.
//
// query1 returns the record count, or kListRefused when the list was not loaded (the file
// is missing or unreadable, or it holds more lines or key occurrences than the tables);
// the operator has been told why, and qrec and lmc keep the previous list.

#include <QString>

namespace bt
{
class Session;

inline constexpr double kListRefused = -1;
// Most distinct lines a list may hold: qrec and mactab also need the empty closing record.
inline constexpr int kMaxListLines = 3000;
// Most key occurrences a list may hold (the working table qline, 0..100000).
inline constexpr int kMaxOccurrences = 100001;

double query1(Session &f, const QString &qqrs);
void richTextBox3DblClick(Session &f);

// Rewrites one of the listing files ("\betweenp.txt", "\betweenpq.txt"); on failure adds
// the file and the reason to *failures (one line each) and returns false.
bool rewriteListing(Session &f, const QString &literal, const QString &text, QString *failures);
// Tells the operator, once, that listing files could not be written (nothing when empty).
void reportListingFailures(Session &f, const QString &failures);
} // namespace bt
