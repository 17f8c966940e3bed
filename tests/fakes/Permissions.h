#pragma once
// Whether a file's or folder's permission bits, as the tests set them, keep this process out.
// They do not for root, nor on Windows, where the right to write lives in access lists (the
// bits only set the read-only attribute, which a folder ignores) and Wine runs as the Linux
// user anyway.

#ifndef _WIN32
#include <unistd.h>
#endif

namespace bt::fake
{

inline bool permissionBitsBindUs()
{
#ifdef _WIN32
    return false;
#else
    return ::geteuid() != 0;
#endif
}

} // namespace bt::fake
