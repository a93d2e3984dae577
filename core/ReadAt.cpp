/*
 * Calls pread again and again until count bytes are in, the file ends, or an error occurs. It
 * retries on EINTR and moves the offset forward by the bytes already read.
 */
#include "core/ReadAt.h"

#include <unistd.h>

#include <cerrno>

namespace tarnwick {

long long ReadAt(int fd, char* into, std::size_t count, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got);
}

} // namespace tarnwick
