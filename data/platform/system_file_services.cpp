#include "data/platform/system_file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "data/platform/unique_fd.h"
#include "data/platform/wildcard.h"

namespace {

int lastError() { return errno != 0 ? errno : EIO; }

int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return lastError();
    }
    // A file system without RENAME_NOREPLACE: test first, accepting the small window that leaves.
    struct stat target;
    if (::lstat(to.c_str(), &target) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : lastError();
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside `target` that has no name at all until linkOver gives it one, when it is complete:
// a run killed meanwhile leaves nothing behind. Where the file system cannot make such a file, a named
// one, hidden (leading '.') so that a directory scan never lists it; `name` is then set.
UniqueFd createTemporaryBeside(const std::string& target, mode_t mode, std::string& name) {
    name.clear();
    UniqueFd unnamed(::open(directoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (unnamed.valid()) {
        return unnamed;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return UniqueFd();
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = directoryOf(target) + "/.quillon-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.valid() || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

std::string temporaryName(const std::string& target) {
    static unsigned counter = 0;
    return directoryOf(target) + "/.quillon-copy-" + std::to_string(::getpid()) + "-l" + std::to_string(++counter);
}

// Gives the complete unnamed file `fd` the name `to`, replacing a file there: linked under a hidden
// name first, since a link cannot replace, then renamed over `to`.
int linkOver(int fd, const std::string& to) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(to);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return lastError();
        }
        if (::rename(name.c_str(), to.c_str()) != 0) {
            const int error = lastError();
            ::unlink(name.c_str());
            return error;
        }
        return 0;
    }
    return EEXIST;
}

int copyContents(int from, int to, off_t size) {
    // The kernel's copy first (in-kernel, and reflinks on file systems that share blocks); plain
    // reads and writes where it is not available, as across some file systems.
    off_t copied = 0;
    while (copied < size) {
        ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(size - copied), 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n == 0) {
            break;   // the source shrank meanwhile: what the plain loop below reads is the truth
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
            return lastError();
        }
        break;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        for (ssize_t written = 0; written < n;) {
            ssize_t w = ::write(to, buffer + written, static_cast<std::size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return lastError();
            }
            written += w;
        }
    }
}

class HostDirectorySearch : public DirectorySearch {
public:
    HostDirectorySearch(DIR* directory, std::string pattern) : directory_(directory), pattern_(std::move(pattern)) {}
    ~HostDirectorySearch() override { ::closedir(directory_); }

    bool next(FoundFile& found) override {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(directory_);
            if (entry == nullptr) {
                error_ = errno;
                return false;
            }
            if (entry->d_name[0] == '.' || !matchesWildcard(pattern_, entry->d_name)) {
                continue;
            }
            struct stat status;
            // A symlink is not a file of this directory: what it points at may lie anywhere, and moving
            // or copying it would carry that into a file area.
            if (::fstatat(::dirfd(directory_), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(status.st_mode)) {
                continue;   // vanished meanwhile, or not a regular file
            }
            found.name = entry->d_name;
            found.size = status.st_size > std::numeric_limits<std::uint32_t>::max()
                             ? std::numeric_limits<std::uint32_t>::max()
                             : static_cast<std::uint32_t>(status.st_size);
            found.modified = status.st_mtim.tv_sec;
            return true;
        }
    }

    int error() const override { return error_; }

private:
    DIR* directory_;
    std::string pattern_;
    int error_ = 0;
};

}  // namespace

int SystemFileServices::exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0 ? 0 : lastError();
}

int SystemFileServices::remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : lastError();
}

int SystemFileServices::rename(const std::string& from, const std::string& to) {
    return renameNoReplace(from, to);
}

int SystemFileServices::replace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return lastError();
    }
    // Without this a power loss can undo the rename after later steps (a file moved on the strength of
    // it) have reached the disk.
    UniqueFd directory(::open(directoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid() || ::fsync(directory.get()) != 0) {
        return lastError();
    }
    return 0;
}

int SystemFileServices::replaceUnsynced(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : lastError();
}

int SystemFileServices::copy(const std::string& from, const std::string& to) {
    // Regular files only, never through a symlink, and never an open that can block (a FIFO waits
    // for a writer for ever); O_NONBLOCK does nothing to the reads of a regular file.
    UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status;
    if (!source.valid() || ::fstat(source.get(), &status) != 0) {
        return lastError();
    }
    if (!S_ISREG(status.st_mode)) {
        return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    }
    std::string temporary;
    UniqueFd target = createTemporaryBeside(to, status.st_mode & 0777, temporary);
    if (!target.valid()) {
        return lastError();
    }
    const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    int error = copyContents(source.get(), target.get(), status.st_size);
    if (error == 0 && ::futimens(target.get(), times) != 0) {
        error = lastError();
    }
    if (temporary.empty()) {   // unnamed: nothing to clean up after a failure
        return error != 0 ? error : linkOver(target.get(), to);
    }
    if (error == 0 && ::close(target.release()) != 0) {   // a full disk can show only here (NFS)
        error = lastError();
    }
    if (error == 0 && ::rename(temporary.c_str(), to.c_str()) != 0) {
        error = lastError();
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    return error;
}

int SystemFileServices::syncDirectory(const std::string& directory) {
    UniqueFd handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.valid() || ::fsync(handle.get()) != 0) {
        return lastError();
    }
    return 0;
}

int SystemFileServices::status(const std::string& path, FoundFile& found) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        return lastError();
    }
    if (!S_ISREG(info.st_mode)) {
        return EINVAL;
    }
    found.size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(info.st_size);
    found.modified = info.st_mtime;
    return 0;
}

int giveOwnerAndMode(const struct stat& model, const std::string& hostPath) {
    struct stat current;
    if (::lstat(hostPath.c_str(), &current) != 0) {
        return lastError();
    }
    // Owner first: changing the owner clears set-id bits, which the mode then restores. Where the
    // owner may not be given away, the group alone may still be one this process belongs to.
    int error = 0;
    if ((current.st_uid != model.st_uid || current.st_gid != model.st_gid) &&
        ::lchown(hostPath.c_str(), model.st_uid, model.st_gid) != 0 &&
        ::lchown(hostPath.c_str(), static_cast<uid_t>(-1), model.st_gid) != 0 && errno != EPERM) {
        error = lastError();
    }
    if (::chmod(hostPath.c_str(), model.st_mode & 07777) != 0 && error == 0) {
        error = lastError();
    }
    return error;
}

int SystemFileServices::takeOwnerAndMode(const std::string& model, const std::string& path) {
    struct stat status;
    if (::stat(model.c_str(), &status) != 0) {
        return lastError();
    }
    return giveOwnerAndMode(status, path);
}

int SystemFileServices::makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return 0;
    }
    int error = lastError();
    struct stat status;
    if (error == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return 0;
    }
    return error;
}

std::unique_ptr<DirectorySearch> SystemFileServices::search(const std::string& directory, const std::string& pattern,
                                                            int& error) {
    DIR* handle = ::opendir(directory.c_str());
    if (handle == nullptr) {
        error = lastError();
        return nullptr;
    }
    error = 0;
    return std::make_unique<HostDirectorySearch>(handle, pattern);
}

SystemFileServices& systemFileServices() {
    static SystemFileServices* instance = new SystemFileServices;
    return *instance;
}
