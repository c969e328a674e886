#pragma once
// SlotLock: a lock that Quillon processes take among themselves on one byte of a shared file, above the
// FoxPro lock range (0x40000000 + 0x3FFFFFFF), so that the BBS's own table locks never meet it. It is an
// open-file-description lock: it waits until granted, conflicts with every other holder (in this
// process too), and the kernel drops it when the process dies.
//
// Used where a lock on the file being worked on cannot serve because that file is replaced by rename
// (the working copy of a list): the slot is taken on a file that stays put.
#include <cstdint>
#include <string>

class SlotLock {
public:
    // Maps the OS/2 path, opens the file and waits for the slot. error() tells whether that worked.
    SlotLock(const std::string& os2Path, std::uint32_t slot);
    ~SlotLock();
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

    int error() const { return error_; }   // 0 when held; else the host's error number

private:
    int fd_ = -1;
    int error_ = 0;
};
