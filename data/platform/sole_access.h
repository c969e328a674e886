#pragma once
// SoleAccess: a live table that this process may replace, because nobody else has it. OS/2 refused to
// delete or rename over a file another process had open; Linux does neither, so the test is made here:
//   - the table's FoxPro whole-table lock (0x40000000, length 0x3FFFFFFF) is tried once, never waited
//     for: a lock held elsewhere (the BBS, Samba for an OS/2 client) means someone is writing;
//   - a write lease (F_SETLEASE F_WRLCK), which Linux grants only while no other open file description
//     of the file exists: the file open elsewhere, even unlocked, means someone may still write to it.
// Where a lease cannot be had for another reason (not the file's owner and no CAP_LEASE, a file system
// without leases, such as a network mount) the lock alone is the test.
//
// The lease must be dropped before this process opens the file itself again (a copy), or that open
// would wait for our own lease to be broken. Both go when the object goes.
//
// Lock order: this is the "live list" step of the sorter's lock order (sorter/lock_order.h): it is
// only ever tried, so holding it never makes another holder wait on us for long.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

// What the file was when a copy of it was made: changed by any write, append, truncation or
// replacement. The header's date and record count are read too: they change with every append.
struct FileSnapshot {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint8_t header[8] = {};   // DBF header bytes 0-7: version, date, record count
    bool operator==(const FileSnapshot&) const = default;
};

class SoleAccess {
public:
    enum class State { held, missing, lockedElsewhere, openElsewhere, failed };
    enum class Lease { wanted, notWanted };

    // Maps the OS/2 path and tries once; state() says how it went.
    SoleAccess(const std::string& os2Path, Lease lease);
    ~SoleAccess();
    SoleAccess(const SoleAccess&) = delete;
    SoleAccess& operator=(const SoleAccess&) = delete;

    State state() const { return state_; }
    int error() const { return error_; }             // the host's error number when failed
    bool leased() const { return leased_; }
    // "locked by another process", "in use by another process", or the system's text; empty when held
    // or missing.
    std::string refusal() const;

    void dropLease();
    // Asks for the lease again (after this process copied the file): false, with state() then
    // openElsewhere, when another process opened it meanwhile.
    bool retakeLease();

    FileSnapshot snapshot() const;                   // of the held file
    // Gives the file at os2Path the held file's owner, group and permission bits. Owner and group are
    // set only where the system allows (root, or a group this process belongs to); 0 or the error.
    int giveOwnerAndModeTo(const std::string& os2Path) const;
    // Waits until the system clock that stamps file times has moved past the held file's last
    // modification: a write after this returns then changes the time, which a snapshot compares.
    void outlastModificationTick() const;

private:
    bool tryLease();

    int fd_ = -1;
    State state_ = State::failed;
    int error_ = 0;
    bool leased_ = false;
    bool leaseWanted_ = false;
};

// The snapshot of a file by its path; nothing when it does not exist.
std::optional<FileSnapshot> snapshotOf(const std::string& os2Path);
