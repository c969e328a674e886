/*
 * Takes, tests and releases an exclusive open-file-description lock over the fixed whole-table
 * byte range from lock_ranges.h. tryWholeTableLockAt opens a file itself only to probe whether
 * that lock is free.
 */
#include "xbase/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "errors/error.h"
#include "xbase/lock_ranges.h"
#include "xbase/table_files.h"

namespace xbase {

namespace {

struct flock wholeTable(short type)
{
    // Zero-initialising clears every field not set below.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = locks::kWholeTableStart;
    fl.l_len = locks::kWholeTableLength;
    fl.l_pid = 0;   // required for OFD locks
    return fl;
}

}  // namespace

bool tryLockWholeTable(int fd, const std::string& fileName)
{
    struct flock fl = wholeTable(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    // EAGAIN or EACCES means a conflicting lock is held; any other errno is a real failure.
    if (errno == EAGAIN || errno == EACCES) return false;
    throw DatabaseError(fileName + " cannot be locked: " + std::strerror(errno) + ".");
}

void lockWholeTable(int fd, const std::string& fileName)
{
    while (!tryLockWholeTable(fd, fileName)) std::this_thread::sleep_for(locks::kRetryInterval);
}

void unlockWholeTable(int fd, const std::string& fileName)
{
    struct flock fl = wholeTable(F_UNLCK);
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0)
        throw DatabaseError(fileName + " cannot be unlocked: " + std::strerror(errno) + ".");
}

bool tryWholeTableLockAt(const std::string& hostPath, const std::string& fileName)
{
    // Opened as the engine opens a table (through the installed layer), for writing as a lock needs.
    int fd = tableFiles().open(hostPath, true);
    // When writing is refused, the file is opened again for reading only.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = tableFiles().open(hostPath, false);
    if (fd < 0) {
        // A file that no longer exists holds no lock, so it counts as granted.
        if (errno == ENOENT)
            return true;
        throw DatabaseError(fileName + " cannot be opened: " + std::strerror(errno));
    }
    bool granted = false;
    try {
        granted = tryLockWholeTable(fd, fileName);
        // A granted lock is released at once because this is only a probe.
        if (granted)
            unlockWholeTable(fd, fileName);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return granted;
}

}  // namespace xbase
