#pragma once
// FileServices: every whole-file operation Quillon performs on the host, behind one small interface,
// so that a test (or QUILLON_FAIL_AT, see fault_injection.h) can make any one of them fail.
// Operations take host paths (toHostPath has already run) and return 0 on success or the host's
// error number (an errno value) on failure; none throws and none touches errno on the caller's behalf.
// Table files themselves are opened, read, written and locked by the xBase engine, not through here.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

// One regular file found by a directory search.
struct FoundFile {
    std::string name;
    std::uint32_t size;      // bytes; a file of 4 GiB or more reports 0xFFFFFFFF (see below)
    std::time_t modified;    // last-write time
};

// One running directory search; the search is closed when the object goes.
class DirectorySearch {
public:
    virtual ~DirectorySearch() = default;
    // The next match: true with `found` filled, or false at the end of the directory or on an error,
    // which error() then tells apart (0 at a plain end).
    virtual bool next(FoundFile& found) = 0;
    virtual int error() const = 0;
};

class FileServices {
public:
    virtual ~FileServices() = default;

    virtual int exists(const std::string& path) = 0;                            // file or directory
    virtual int remove(const std::string& path) = 0;                            // unlink: files only
    // Renames, refusing (EEXIST) when `to` exists and (EXDEV) when the two lie on different file
    // systems: this is both the run-time library's rename and OS/2's move.
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // Renames `from` over `to`, replacing an existing `to` in one step (rename(2)): at no moment is there
    // no file under `to`. Made durable before it returns (the directory is synced), so that a later
    // step that relies on it survives a power loss. The default
    // falls back on removing `to` and renaming, for services (test doubles) that have no such step.
    virtual int replace(const std::string& from, const std::string& to) {
        if (exists(to) == 0) {
            if (int error = remove(to); error != 0) {
                return error;
            }
        }
        return rename(from, to);
    }
    // As replace, but not made durable here: for a caller whose next step does not rely on it, and
    // whose directory a later replace (or the file system's journal, which keeps renames in order)
    // makes durable. Saves the directory sync, the dearest step of replacing a small file.
    virtual int replaceUnsynced(const std::string& from, const std::string& to) { return replace(from, to); }
    // Makes `to` a copy of `from`, replacing an existing `to`, with the modification time and the
    // permission bits of `from`. The copy is written beside `to` under a hidden temporary name and
    // renamed over it at the end, so a failed copy leaves `to` as it was.
    virtual int copy(const std::string& from, const std::string& to) = 0;
    virtual int makeDirectory(const std::string& path) = 0;                     // an existing directory is fine
    // Waits until the directory's entries (files created, renamed or removed in it) are on the disk.
    // The default (for test doubles) is the host's.
    virtual int syncDirectory(const std::string& directory);
    // The size and modification time of a regular file (not followed through a symlink; anything else
    // gives EINVAL). `found.name` is left alone. The default (for test doubles) is the host's.
    virtual int status(const std::string& path, FoundFile& found);
    // Gives `path` (not followed through a symlink) the owner, group and permission bits of `model`.
    // Owner and group are changed only where they differ; a refusal (EPERM) there is no failure, as a
    // run that is not root owns what it makes and may not give it away. The default is the host's.
    virtual int takeOwnerAndMode(const std::string& model, const std::string& path);
    // Searches `directory` for the regular files (not symlinks, whatever they point at) whose names match
    // `pattern` in the OS/2 wildcard convention (wildcard.h); names beginning with '.' are hidden and
    // left out. Fails (null, with `error` set) when the directory cannot be read.
    virtual std::unique_ptr<DirectorySearch> search(const std::string& directory, const std::string& pattern,
                                                    int& error) = 0;
};

// The services every file helper uses: the host's own, unless QUILLON_FAIL_AT or QUILLON_FAIL_LOG was
// set when the program started (fault_injection.h), or a test installed others.
FileServices& fileServices();

// Installs `services` as the current instance (null: back to the one chosen at start) and returns the
// previous one. The caller keeps ownership and must keep the object alive while it is installed.
FileServices* setFileServices(FileServices* services);

// Installs services for the length of a scope (a test).
class ScopedFileServices {
public:
    explicit ScopedFileServices(FileServices& services) : previous_(setFileServices(&services)) {}
    ~ScopedFileServices() { setFileServices(previous_); }
    ScopedFileServices(const ScopedFileServices&) = delete;
    ScopedFileServices& operator=(const ScopedFileServices&) = delete;

private:
    FileServices* previous_;
};
