#include "data/platform/slot_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "data/platform/host_path.h"
#include "data/platform/look_only.h"

namespace {

constexpr off_t firstSlot = 0x80000000;   // the byte after the FoxPro range

}  // namespace

SlotLock::SlotLock(const std::string& os2Path, std::uint32_t slot) : slot_(slot)
{
    if (LookOnly::active()) {
        // Nothing to guard: a look-only run makes no working copy on the disk.
        held_ = true;
        return;
    }
    fd_ = ::open(toHostPath(os2Path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    tryAgain();
}

bool SlotLock::tryAgain()
{
    if (held_ || fd_ < 0)
        return held_;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = firstSlot + static_cast<off_t>(slot_);
    lock.l_len = 1;
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) {
        held_ = true;
    } else if (errno != EAGAIN && errno != EACCES) {
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
    }
    return held_;
}

SlotLock::~SlotLock()
{
    if (fd_ >= 0)
        ::close(fd_);   // closing the description releases its locks
}
