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
void tsfun(Session &f, QString &tst);
bool shangcb(const Session &f, const QString &shtest);
} // namespace bt
