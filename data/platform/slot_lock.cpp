#include "data/platform/slot_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "data/platform/host_path.h"

namespace {

constexpr off_t firstSlot = 0x80000000;   // the byte after the FoxPro range

}  // namespace

SlotLock::SlotLock(const std::string& os2Path, std::uint32_t slot)
{
    fd_ = ::open(toHostPath(os2Path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = firstSlot + static_cast<off_t>(slot);
    lock.l_len = 1;
    while (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR) {
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

SlotLock::~SlotLock()
{
    if (fd_ >= 0)
        ::close(fd_);   // closing the description releases its locks
}
