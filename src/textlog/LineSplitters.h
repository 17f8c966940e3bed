#pragma once
// The line splitters bsfun (scripts and pasted text into bsline) and tsfun (the capture
// log into tsline), and shangcb, the history check. Plain procedures on the session's tables.
//
// bsfunLines is bsfun for a sender that processes pending events once before it writes:
// it returns its own copy of the lines, since a resize, a paced-sender tick or a paste run
// in that pass cuts another text into the shared bsline.

#include <QString>

#include <vector>

namespace bt
{
class Session;

void bsfun(Session &f, const QString &st);
std::vector<QString> bsfunLines(Session &f, const QString &st);

// Whether a sender clears the transmit count right after each write or after the pause.
enum class ClearAt { AfterWrite, AfterPause };
// Writes the lines one after the other, each followed by the pause delay(hold) and a
// cleared transmit count (before or after the pause), then by `after` when given. The line
// ends come from the text itself (each line after the first begins with the LF of the
// previous CR LF).
void sendLines(Session &f, const std::vector<QString> &lines, ClearAt clearAt,
               const QString &after = QString());
void tsfun(Session &f, QString &tst);
bool shangcb(const Session &f, const QString &shtest);
} // namespace bt
