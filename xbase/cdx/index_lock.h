#pragma once
// The index lock: FoxPro-family engines serialise every change of a compound index by locking one
// byte of the .CDX (xbase/lock_ranges.h). We take the same byte, as an open-file-description lock,
// so that it also excludes our own other descriptors of the file.
// Held for the whole of one update; released when the guard goes.
#include <string>

namespace xbase::cdx {

class IndexLock {
public:
    // Waits until the lock is granted; throws DatabaseError naming the file when locking fails
    // for any reason other than another holder.
    IndexLock(int descriptor, const std::string& fileName);
    ~IndexLock();
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

private:
    int fd_;
};

}  // namespace xbase::cdx
