/*
 * Calls write(2) until every byte is out, moving past partial writes and retrying on EINTR.
 */
#include "output/write_all.h"

#include <unistd.h>

#include <cerrno>

int writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            // Any other failure stops at once, and the bytes already written stay written.
            return errno;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}
