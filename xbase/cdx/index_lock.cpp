/*
 * Holds the index lock as a blocking open-file-description write lock on the single byte
 * locks::kIndexByte. The constructor retries when a signal interrupts the wait and throws on any
 * other failure. The destructor releases the lock without checking the result.
 */
#include "xbase/cdx/index_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "errors/error.h"
#include "xbase/lock_ranges.h"

namespace xbase::cdx {
namespace {

int setLock(int fd, short type, int command) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = locks::kIndexByte;
    fl.l_len = 1;
    // Open-file-description lock commands require l_pid to be zero.
    fl.l_pid = 0;
    return ::fcntl(fd, command, &fl);
}

}  // namespace

IndexLock::IndexLock(int descriptor, const std::string& fileName) : fd_(descriptor) {
    while (setLock(fd_, F_WRLCK, F_OFD_SETLKW) != 0) {
        if (errno == EINTR) continue;
        throw DatabaseError(fileName + " cannot be locked: " + std::strerror(errno));
    }
}

IndexLock::~IndexLock() { setLock(fd_, F_UNLCK, F_OFD_SETLK); }

}  // namespace xbase::cdx
