/*
 * Wraps another FileServices and counts each operation it passes on, including each next() of a
 * search it opened. For each counted operation it can write one log line, kill the process, or
 * return a chosen error number without calling the wrapped services. countAndCheck holds the
 * single shared counter that every method and every wrapped search goes through.
 * servicesFromEnvironment reads the three variables and returns the wrapped services unchanged
 * when none asks for anything.
 */
#include "data/platform/fault_injection.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Routes each next() through the owner's counter, so the calls that step through a search are
// numbered alongside the other operations.
class FaultInjectingSearch : public DirectorySearch {
public:
    FaultInjectingSearch(FaultInjectingFileServices& owner, std::unique_ptr<DirectorySearch> base, std::string directory)
        : owner_(owner), base_(std::move(base)), directory_(std::move(directory)) {}

    bool next(FoundFile& found) override {
        if (owner_.countAndCheck("next", directory_)) {
            error_ = owner_.errorNumber();
            // An injected failure does not advance the wrapped search, so the following next()
            // returns the entry this call would have returned.
            return false;
        }
        // Cleared on each call, so an injected error is reported only until the search is stepped
        // again.
        error_ = 0;
        return base_->next(found);
    }

    // An injected error takes precedence; otherwise the wrapped search's own error is reported.
    int error() const override { return error_ != 0 ? error_ : base_->error(); }

private:
    FaultInjectingFileServices& owner_;
    std::unique_ptr<DirectorySearch> base_;
    std::string directory_;
    int error_ = 0;
};

}  // namespace

FaultInjectingFileServices::FaultInjectingFileServices(FileServices& base, long failAt, int errorNumber,
                                                       const std::string& logPath, long killAt)
    : base_(base), failAt_(failAt), errorNumber_(errorNumber), killAt_(killAt) {
    if (!logPath.empty()) {
        // O_TRUNC starts each run's log afresh; if the open fails, logFd_ stays negative and
        // nothing is logged.
        logFd_ = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    }
}

FaultInjectingFileServices::~FaultInjectingFileServices() {
    if (logFd_ >= 0) {
        ::close(logFd_);
    }
}

bool FaultInjectingFileServices::countAndCheck(const char* operation, const std::string& path) {
    // Incremented first, so the first operation is number 1.
    ++count_;
    if (logFd_ >= 0) {
        // One write per line, straight to the file: the log stays whole if the run dies right after.
        std::string line = std::to_string(count_) + " " + operation + " " + path + "\n";
        ssize_t ignored = ::write(logFd_, line.data(), line.size());
        (void)ignored;
    }
    // The log line is already written, so the log ends with the operation that was about to run;
    // when failAt and killAt are equal, the kill takes place first.
    if (count_ == killAt_) {
        ::kill(::getpid(), SIGKILL);
    }
    // Equality alone: exactly one operation fails, and the count goes on so later ones run
    // normally.
    return count_ == failAt_;
}

int FaultInjectingFileServices::exists(const std::string& path) {
    // On the chosen call the wrapped services are never called, so the failed operation has no
    // effect.
    return countAndCheck("exists", path) ? errorNumber_ : base_.exists(path);
}

int FaultInjectingFileServices::remove(const std::string& path) {
    return countAndCheck("remove", path) ? errorNumber_ : base_.remove(path);
}

int FaultInjectingFileServices::rename(const std::string& from, const std::string& to) {
    return countAndCheck("rename", from + " -> " + to) ? errorNumber_ : base_.rename(from, to);
}

int FaultInjectingFileServices::replace(const std::string& from, const std::string& to) {
    return countAndCheck("replace", from + " -> " + to) ? errorNumber_ : base_.replace(from, to);
}

int FaultInjectingFileServices::replaceUnsynced(const std::string& from, const std::string& to) {
    // Logged under the same name as replace and counted the same way.
    return countAndCheck("replace", from + " -> " + to) ? errorNumber_ : base_.replaceUnsynced(from, to);
}

int FaultInjectingFileServices::copy(const std::string& from, const std::string& to) {
    return countAndCheck("copy", from + " -> " + to) ? errorNumber_ : base_.copy(from, to);
}

int FaultInjectingFileServices::syncDirectory(const std::string& directory) {
    return countAndCheck("syncdir", directory) ? errorNumber_ : base_.syncDirectory(directory);
}

int FaultInjectingFileServices::status(const std::string& path, FoundFile& found) {
    return countAndCheck("status", path) ? errorNumber_ : base_.status(path, found);
}

int FaultInjectingFileServices::takeOwnerAndMode(const std::string& model, const std::string& path) {
    return countAndCheck("owner", model + " -> " + path) ? errorNumber_ : base_.takeOwnerAndMode(model, path);
}

int FaultInjectingFileServices::makeDirectory(const std::string& path) {
    return countAndCheck("mkdir", path) ? errorNumber_ : base_.makeDirectory(path);
}

std::unique_ptr<DirectorySearch> FaultInjectingFileServices::search(const std::string& directory,
                                                                    const std::string& pattern, int& error) {
    if (countAndCheck("search", directory)) {
        // The wrapped search is never opened on the chosen call.
        error = errorNumber_;
        return nullptr;
    }
    std::unique_ptr<DirectorySearch> found = base_.search(directory, pattern, error);
    // A failure of the wrapped services is passed through unwrapped, with the error it set.
    if (!found) {
        return nullptr;
    }
    // The wrapper keeps a reference to these services, which must outlive it.
    return std::make_unique<FaultInjectingSearch>(*this, std::move(found), directory);
}

namespace {

// A positive operation number from the environment; 0 when unset or not a positive number.
long operationNumber(const char* variable) {
    const char* text = std::getenv(variable);
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    // The whole text must be digits: "zero", "5x" and "-3" all give 0, which the caller reads as
    // unset.
    return end == text || *end != '\0' || number < 1 ? 0 : number;
}

}  // namespace

FileServices& servicesFromEnvironment(FileServices& base) {
    const long failAt = operationNumber("QUILLON_FAIL_AT");
    const long killAt = operationNumber("QUILLON_KILL_AT");
    const char* logPath = std::getenv("QUILLON_FAIL_LOG");
    // With nothing asked for, no wrapper is made and every operation goes straight to base.
    if (failAt == 0 && killAt == 0 && (logPath == nullptr || *logPath == '\0')) {
        return base;
    }
    // Lives to the end of the process: operations made during static destruction still count.
    return *new FaultInjectingFileServices(base, failAt, EIO, logPath != nullptr ? logPath : "", killAt);
}
