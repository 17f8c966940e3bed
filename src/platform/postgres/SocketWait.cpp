/*
 * Waits once for the socket with the platform's poll call (WSAPoll on Windows, poll elsewhere) and
 * maps the outcome to 1, 0 or -1. An interrupted wait is reported like a timeout, so the caller
 * can check its deadline and wait again.
 */
#include "SocketWait.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <cstring>
#include <poll.h>
#endif

namespace bt
{

int waitForSocketReady(int socket, bool write, int timeoutMs, QString *why)
{
#ifdef _WIN32
    // libpq hands out the SOCKET as an int.
    WSAPOLLFD p{};
    p.fd = SOCKET(socket);
    // A write wait also asks for readability, so a socket that turns readable ends the wait as
    // well.
    p.events = short(write ? POLLWRNORM | POLLRDNORM : POLLRDNORM);
    const int n = WSAPoll(&p, 1, timeoutMs);
    if (n != SOCKET_ERROR)
        return n > 0 ? 1 : 0;
    const int code = WSAGetLastError();
    if (code == WSAEINTR)
        return 0;
    *why = QStringLiteral("套接字错误 %1").arg(code);
    return -1;
#else
    pollfd p{socket, short(write ? POLLOUT | POLLIN : POLLIN), 0};
    const int n = ::poll(&p, 1, timeoutMs);
    // Only a negative count is an error; zero means no event before the timeout.
    if (n >= 0)
        return n > 0 ? 1 : 0;
    if (errno == EINTR)
        return 0;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
#endif
}

} // namespace bt
