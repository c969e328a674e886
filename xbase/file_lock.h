#pragma once
// The whole-table lock on an open descriptor. It is an open-file-description lock (F_OFD_SETLK): it
// belongs to this descriptor, conflicts with other descriptors of the same process as well as with
// other processes' POSIX locks, survives unrelated close() calls, and the kernel drops it when the
// process dies. The descriptor must be open for writing.
#include <string>

namespace xbase {

// Waits, asking again about once a second, until the lock is granted. Throws DatabaseError naming
// fileName when the system refuses for any reason other than a conflicting lock.
void lockWholeTable(int fd, const std::string& fileName);

// One attempt: true when granted, false when another holder has it.
bool tryLockWholeTable(int fd, const std::string& fileName);

void unlockWholeTable(int fd, const std::string& fileName);

// One attempt at the whole-table lock of the file at hostPath, let go at once: true when it was
// granted, or when there is no file there any more. The file is opened as a table's is (table_files.h)
// but not read: an empty or torn table can be waited for too.
// DatabaseError naming fileName when it cannot be opened.
bool tryWholeTableLockAt(const std::string& hostPath, const std::string& fileName);

}  // namespace xbase
