#pragma once
// FaultInjectingFileServices: passes every operation on to other services, counting them, and makes
// exactly one of them, the Nth, fail with a chosen error number instead of running it.
//
// What counts as one operation (numbered from 1 in call order):
//   exists, remove, rename, replace (synced or not), copy, makeDirectory, syncDirectory, status, takeOwnerAndMode, search (opening a directory search), and every
//   next() on a search, i.e. each match returned plus the call that reports the end.
// Path mapping (toHostPath) and the xBase engine's own reads, writes and locks do not count.
//
// Set from the environment once, as the program starts (before main):
//   QUILLON_FAIL_AT=N      the Nth operation fails with EIO (N >= 1; anything else is ignored);
//   QUILLON_KILL_AT=N      the process kills itself (SIGKILL, as a power cut or the OOM killer would end
//                          it) just before the Nth operation: a crash at a chosen, repeatable point;
//   QUILLON_FAIL_LOG=path  one line per operation counted: "N op path", where op is one of exists,
//                          remove, rename, replace, copy, mkdir, syncdir, status, owner, search, next, and a two-path operation shows
//                          "from -> to". The log is created afresh; with no QUILLON_FAIL_AT, nothing fails
//                          and the log just counts, so a first run tells how many operations there are.
#include <cerrno>
#include <string>

#include "data/platform/file_services.h"

class FaultInjectingFileServices : public FileServices {
public:
    // failAt 0: nothing fails. logPath empty: no log. killAt 0: no kill.
    FaultInjectingFileServices(FileServices& base, long failAt, int errorNumber = EIO, const std::string& logPath = {},
                               long killAt = 0);
    ~FaultInjectingFileServices() override;

    int exists(const std::string& path) override;
    int remove(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    int replace(const std::string& from, const std::string& to) override;
    int replaceUnsynced(const std::string& from, const std::string& to) override;
    int copy(const std::string& from, const std::string& to) override;
    int makeDirectory(const std::string& path) override;
    int syncDirectory(const std::string& directory) override;
    int status(const std::string& path, FoundFile& found) override;
    int takeOwnerAndMode(const std::string& model, const std::string& path) override;
    std::unique_ptr<DirectorySearch> search(const std::string& directory, const std::string& pattern,
                                            int& error) override;

    long operationCount() const { return count_; }

    // Counts one operation and logs it; true when this is the one that must fail.
    bool countAndCheck(const char* operation, const std::string& path);
    int errorNumber() const { return errorNumber_; }

private:
    FileServices& base_;
    long failAt_;
    int errorNumber_;
    int logFd_ = -1;
    long count_ = 0;
    long killAt_ = 0;
};

// The services that QUILLON_FAIL_AT, QUILLON_KILL_AT and QUILLON_FAIL_LOG ask for, wrapped around `base`; `base` itself
// when neither is set. Used once, by fileServices().
FileServices& servicesFromEnvironment(FileServices& base);
