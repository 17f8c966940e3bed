#pragma once
// Waiting for the registry connection's socket, on Linux (poll) and on Windows (WSAPoll).

#include <QString>

namespace bt
{

// Waits at most timeoutMs for the socket to be readable (or writable, when write): 1 when it
// is, 0 when the time ran out or the wait was interrupted, -1 on an error (why says which).
int waitForSocketReady(int socket, bool write, int timeoutMs, QString *why);

} // namespace bt
