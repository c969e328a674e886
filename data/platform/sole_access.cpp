#include "data/platform/sole_access.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "data/platform/host_path.h"
#include "data/platform/look_only.h"
#include "data/platform/system_file_services.h"

namespace {

// The FoxPro whole-table lock range (xbase/lock_ranges.h holds the engine's copy of it).
constexpr off_t wholeTableStart = 0x40000000;
constexpr off_t wholeTableLength = 0x3FFFFFFF;

struct flock wholeTable(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = wholeTableStart;
    lock.l_len = wholeTableLength;
    return lock;
}

std::int64_t nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileSnapshot snapshotOfDescriptor(int fd)
{
    FileSnapshot snapshot;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return snapshot;
    snapshot.device = status.st_dev;
    snapshot.inode = status.st_ino;
    snapshot.size = status.st_size;
    snapshot.modifiedNs = nanoseconds(status.st_mtim);
    snapshot.changedNs = nanoseconds(status.st_ctim);
    if (::pread(fd, snapshot.header, sizeof snapshot.header, 0) < 0)
        std::memset(snapshot.header, 0, sizeof snapshot.header);
    return snapshot;
}

// A process holding a lease is told by a signal (SIGIO) when someone opens the file, and SIGIO ends a
// process that does not expect it. The lease is held for a rename's length only: the opener simply
// waits until it is dropped, so the signal is of no use here.
void ignoreLeaseBreakSignal()
{
    static const bool done = [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGIO, &ignore, nullptr);
        return true;
    }();
    (void)done;
}

}  // namespace

SoleAccess::SoleAccess(const std::string& os2Path, Lease lease)
    : leaseWanted_(lease == Lease::wanted && !LookOnly::active())
{
    const std::string host = toHostPath(os2Path);
    fd_ = LookOnly::active() ? -1 : ::open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const bool readOnly = LookOnly::active() || (fd_ < 0 && (errno == EACCES || errno == EROFS));
    if (readOnly)
        fd_ = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = errno;
        state_ = errno == ENOENT ? State::missing : State::failed;
        return;
    }
    struct flock lock = wholeTable(F_WRLCK);
    if (readOnly) {
        // A descriptor that cannot write cannot lock; it can still see whether someone else holds it.
        if (::fcntl(fd_, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
            state_ = State::lockedElsewhere;
            return;
        }
    } else if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
        error_ = errno;
        state_ = (errno == EAGAIN || errno == EACCES) ? State::lockedElsewhere : State::failed;
        return;
    }
    state_ = State::held;
    if (leaseWanted_ && !tryLease())
        state_ = State::openElsewhere;
}

SoleAccess::~SoleAccess()
{
    dropLease();
    if (fd_ >= 0)
        ::close(fd_);   // closing the description releases its lock
}

bool SoleAccess::tryLease()
{
    ignoreLeaseBreakSignal();
    if (::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0) {
        leased_ = true;
        return true;
    }
    // Only EAGAIN says that someone else has the file open. Not the owner (EACCES, EPERM) or a file
    // system without leases (EINVAL, ENOLCK): the lock alone was the test.
    return errno != EAGAIN;
}

void SoleAccess::dropLease()
{
    if (leased_)
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    leased_ = false;
}

bool SoleAccess::retakeLease()
{
    if (state_ != State::held || !leaseWanted_ || leased_)
        return state_ == State::held;
    if (tryLease())
        return true;
    state_ = State::openElsewhere;
    return false;
}

std::string SoleAccess::refusal() const
{
    switch (state_) {
    case State::held:
    case State::missing:
        return {};
    case State::lockedElsewhere:
        return "locked by another process";
    case State::openElsewhere:
        return "in use by another process";
    case State::failed:
        break;
    }
    return std::strerror(error_);
}

FileSnapshot SoleAccess::snapshot() const
{
    return fd_ >= 0 ? snapshotOfDescriptor(fd_) : FileSnapshot{};
}

int SoleAccess::giveOwnerAndModeTo(const std::string& os2Path) const
{
    if (LookOnly::active())
        return 0;   // the file it would be given to exists only in a dry run's model
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0)
        return errno;
    return giveOwnerAndMode(status, toHostPath(os2Path));
}

void SoleAccess::outlastModificationTick() const
{
    if (fd_ < 0)
        return;
    const std::int64_t modified = snapshot().modifiedNs;
    // File times come from the kernel's coarse clock: sleep past its tick (a few milliseconds at most,
    // and only when the file was written in the very last tick).
    for (int i = 0; i < 50; ++i) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (nanoseconds(now) > modified)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::optional<FileSnapshot> snapshotOf(const std::string& os2Path)
{
    const int fd = ::open(toHostPath(os2Path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    FileSnapshot snapshot = snapshotOfDescriptor(fd);
    ::close(fd);
    return snapshot;
}
