#pragma once
// SlotLock: a lock that Quillon processes take among themselves on one byte of a shared file, above the
// FoxPro lock range (0x40000000 + 0x3FFFFFFF), so that the BBS's own table locks never meet it. It is an
// open-file-description lock: it conflicts with every other holder (in this
// process too), and the kernel drops it when the process dies.
//
// Used where a lock on the file being worked on cannot serve because that file is replaced by rename
// (the working copy of a list): the slot is taken on a file that stays put.
#include <cstdint>
#include <string>

class SlotLock {
public:
    // Maps the OS/2 path, opens the file and tries for the slot once. error() tells whether the file
    // could be opened, held() whether the slot is ours; tryAgain() asks again (callers poll, so that a
    // wait can be reported and given up).
    SlotLock(const std::string& os2Path, std::uint32_t slot);
    ~SlotLock();
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

    int error() const { return error_; }   // 0 when the file is open; else the host's error number
    bool held() const { return held_; }
    bool tryAgain();                        // true once held


private:
    int fd_ = -1;
    int error_ = 0;
    std::uint32_t slot_ = 0;
    bool held_ = false;
};
