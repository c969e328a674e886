/*
 * Keeps a dry-run model of the disk in three containers. files_ holds files the model made, moved,
 * copied or opened; gone_ holds paths whose disk contents no longer count; directories_ holds
 * directories the model made. Queries go through kindOf, which checks those containers before it
 * stats the real disk. A file's bytes stay on disk, recorded as diskSource, until a table open or
 * create, or a copy of an opened file, puts them into a memfd. Searches merge the disk's listing,
 * minus hidden names, with the model's own files.
 */
#include "data/modelled_disk.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/platform/unique_fd.h"
#include "data/platform/wildcard.h"

namespace {

std::string directoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    // "a/b" gives "a", "/a" gives "/", and "a" gives "."; used to check that a target's parent
    // directory exists.
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes of `from` into `to`, then its times, so a copy looks as old as its source until written.
int copyBytes(int from, int to)
{
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        // pread and pwrite take an explicit offset, so the file offsets of both descriptors are
        // left where they were.
        const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) {
            struct stat facts {};
            if (::fstat(from, &facts) != 0) return errno;
            const struct timespec times[2] = {facts.st_atim, facts.st_mtim};
            // The times are set only after the last write, since each write would move the
            // modification time again.
            return ::futimens(to, times) == 0 ? 0 : errno;
        }
        // pwrite may write fewer bytes than asked, so the loop resumes where it stopped until all
        // n bytes of this chunk are in.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer + done, static_cast<size_t>(n - done), offset + done);
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
        offset += n;
    }
}

// The search over the disk's remaining files, then the model's.
class ModelledSearch : public DirectorySearch {
public:
    ModelledSearch(std::unique_ptr<DirectorySearch> disk, std::set<std::string> hidden, std::vector<FoundFile> added)
        : disk_(std::move(disk)), hidden_(std::move(hidden)), added_(std::move(added)) {}

    // The disk's entries come first, skipping any name in hidden_. A disk listing that ends with
    // an error ends the whole search and the model's files are not listed; a normal end goes on to
    // added_.
    bool next(FoundFile& found) override {
        while (disk_) {
            if (!disk_->next(found)) {
                error_ = disk_->error();
                disk_.reset();
                if (error_ != 0) return false;
                break;
            }
            if (hidden_.count(found.name) == 0) return true;
        }
        if (nextAdded_ < added_.size()) {
            found = added_[nextAdded_++];
            return true;
        }
        return false;
    }
    int error() const override { return error_; }

private:
    std::unique_ptr<DirectorySearch> disk_;
    std::set<std::string> hidden_;   // names gone, or shadowed by the model's own files
    std::vector<FoundFile> added_;
    std::size_t nextAdded_ = 0;
    int error_ = 0;
};

// A descriptor of its own (a new open file description) for the file behind `memory`, as a second
// open(2) of a disk file gives: the engine's locks are held per description, and one opening's unlock
// or close must not release another's lock.
int reopen(int memory)
{
    // Opening the /proc link of the memfd gives a new open file description on the same memory.
    // The caller owns the result, which is -1 with errno set on failure.
    return ::open(("/proc/self/fd/" + std::to_string(memory)).c_str(), O_RDWR | O_CLOEXEC);
}

}  // namespace

ModelledDisk::ModelledDisk(FileServices& disk) : disk_(disk) {}

ModelledDisk::~ModelledDisk()
{
    // Only the model's own memfds are closed; descriptors handed out by open and create belong to
    // their callers.
    for (auto& [path, file] : files_) {
        if (file.memory >= 0) ::close(file.memory);
    }
}

ModelledDisk::Kind ModelledDisk::kindOf(const std::string& spelled)
{
    // A directory may be named with a trailing separator.
    std::string path = spelled;
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    // The order matters: a model file wins first, then a directory the model made. A path in gone_
    // counts as absent even while the disk still has it, and only after that is the disk asked.
    if (files_.count(path) != 0) return Kind::file;
    if (directories_.count(path) != 0) return Kind::directory;
    if (gone_.count(path) != 0) return Kind::none;
    struct stat facts {};
    // stat follows symlinks, so a link to a directory counts as a directory.
    if (::stat(path.c_str(), &facts) != 0) return Kind::none;
    return S_ISDIR(facts.st_mode) ? Kind::directory : Kind::file;
}

bool ModelledDisk::parentExists(const std::string& path)
{
    return kindOf(directoryOf(path)) == Kind::directory;
}

int ModelledDisk::exists(const std::string& path)
{
    return kindOf(path) == Kind::none ? ENOENT : 0;
}

int ModelledDisk::takeForMove(const std::string& from, File& taken)
{
    if (auto found = files_.find(from); found != files_.end()) {
        // The moved entry keeps its memfd: erasing the map entry closes nothing, so the descriptor
        // now belongs to taken.
        taken = found->second;
        files_.erase(found);
        return 0;
    }
    switch (kindOf(from)) {
    case Kind::none:
        return ENOENT;
    case Kind::directory:
        return EISDIR;
    case Kind::file:
        break;
    }
    struct stat facts {};
    // A disk file is not touched: only its path and modification time are recorded as the moved
    // file's source, and the old path is marked gone.
    if (::stat(from.c_str(), &facts) != 0) return errno;
    taken = File{-1, from, facts.st_mtime};
    gone_.insert(from);
    return 0;
}

void ModelledDisk::place(const std::string& path, File file)
{
    if (auto old = files_.find(path); old != files_.end()) {
        if (old->second.memory >= 0) ::close(old->second.memory);
        files_.erase(old);
    }
    // Any earlier model file at path was dropped above with its memfd closed, so nothing still
    // refers to that descriptor.
    gone_.insert(path);   // whatever the disk holds under that name is not what the model shows
    files_.emplace(path, std::move(file));
}

int ModelledDisk::remove(const std::string& path)
{
    switch (kindOf(path)) {
    case Kind::none:
        return ENOENT;
    case Kind::directory:
        return EISDIR;
    case Kind::file:
        break;
    }
    if (auto found = files_.find(path); found != files_.end()) {
        if (found->second.memory >= 0) ::close(found->second.memory);
        files_.erase(found);
    }
    gone_.insert(path);
    return 0;
}

int ModelledDisk::rename(const std::string& from, const std::string& to)
{
    if (exists(from) != 0) return ENOENT;
    // rename keeps the no-overwrite rule and fails with EEXIST on an existing target, whereas
    // replace below overwrites it.
    if (exists(to) == 0) return EEXIST;
    if (!parentExists(to)) return ENOENT;
    File taken;
    if (int error = takeForMove(from, taken); error != 0) return error;
    place(to, std::move(taken));
    return 0;
}

int ModelledDisk::replace(const std::string& from, const std::string& to)
{
    if (exists(from) != 0) return ENOENT;
    if (kindOf(to) == Kind::directory) return EISDIR;
    if (!parentExists(to)) return ENOENT;
    // Replacing a file with itself records no change.
    if (from == to) return 0;
    File taken;
    if (int error = takeForMove(from, taken); error != 0) return error;
    place(to, std::move(taken));
    return 0;
}

int ModelledDisk::copy(const std::string& from, const std::string& to)
{
    if (kindOf(from) != Kind::file) return kindOf(from) == Kind::none ? ENOENT : EISDIR;
    if (kindOf(to) == Kind::directory) return EISDIR;
    if (!parentExists(to)) return ENOENT;
    if (from == to) return 0;
    File copied;
    if (auto found = files_.find(from); found != files_.end()) {
        copied = found->second;
        // An opened file's bytes may no longer match any disk file, so the copy gets a memfd of
        // its own. Sharing one descriptor would let place or remove of one entry close the
        // other's.
        if (copied.memory >= 0) {
            // The copy has bytes of its own from now on.
            const int source = copied.memory;
            copied.memory = -1;
            if (int error = materialise(copied); error != 0) return error;
            // On a failed copy the new memfd is closed and nothing is placed.
            if (int error = copyBytes(source, copied.memory); error != 0) {
                ::close(copied.memory);
                return error;
            }
        }
    } else {
        struct stat facts {};
        if (::stat(from.c_str(), &facts) != 0) return errno;
        // A disk source is only recorded; its bytes are read when the copy is first opened as a
        // table.
        copied = File{-1, from, facts.st_mtime};
    }
    place(to, std::move(copied));
    return 0;
}

int ModelledDisk::makeDirectory(const std::string& path)
{
    switch (kindOf(path)) {
    case Kind::directory:
        return 0;
    case Kind::file:
        return EEXIST;
    case Kind::none:
        break;
    }
    if (!parentExists(path)) return ENOENT;
    // Only the model knows this directory: kindOf finds it from now on, and search lists just the
    // model's files in it.
    directories_.insert(path);
    return 0;
}

int ModelledDisk::syncDirectory(const std::string& directory)
{
    return kindOf(directory) == Kind::directory ? 0 : ENOENT;
}

int ModelledDisk::takeOwnerAndMode(const std::string& model, const std::string& path)
{
    return kindOf(model) != Kind::none && kindOf(path) != Kind::none ? 0 : ENOENT;
}

int ModelledDisk::status(const std::string& path, FoundFile& found)
{
    const auto inModel = files_.find(path);
    if (inModel == files_.end()) {
        // A path in gone_ is absent even if the disk still has it; any other path is asked of the
        // real disk's services.
        return gone_.count(path) != 0 ? ENOENT : disk_.status(path, found);
    }
    return factsOf(inModel->second, found);
}

int ModelledDisk::factsOf(const File& file, FoundFile& found)
{
    struct stat facts {};
    // A materialised file is measured through its memfd; a recorded one through its disk source,
    // with lstat, which does not follow a final symlink.
    const int got = file.memory >= 0 ? ::fstat(file.memory, &facts) : ::lstat(file.diskSource.c_str(), &facts);
    if (got != 0) return errno;
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    // Sizes of 4 GiB or more are capped: 5,000,000,000 bytes reports 4294967295.
    found.size = size >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    // A memfd's time is its own, set from the source by copyBytes and moved by later writes; a
    // recorded file keeps the source time saved at the move or copy.
    found.modified = file.memory >= 0 ? facts.st_mtime : file.modified;
    return 0;
}

std::unique_ptr<DirectorySearch> ModelledDisk::search(const std::string& searched, const std::string& pattern,
                                                      int& error)
{
    error = 0;
    std::string directory = searched;
    while (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
    if (kindOf(directory) != Kind::directory) {
        error = ENOENT;
        return nullptr;
    }
    std::unique_ptr<DirectorySearch> onDisk;
    // A directory the model made has no disk side; otherwise the disk search must start, and if it
    // fails the search fails with the error it set.
    if (directories_.count(directory) == 0) {
        onDisk = disk_.search(directory, pattern, error);
        if (!onDisk) return nullptr;
    }
    std::set<std::string> hidden;
    std::vector<FoundFile> added;
    const std::string prefix = directory == "/" ? directory : directory + "/";
    for (const std::string& path : gone_) {
        // Picks gone paths lying directly in this directory: with prefix "/d/", "/d/x" is hidden
        // as "x", while "/d/sub/x" is not. Paths in files_ are in gone_ too, so the disk's entry
        // under such a name is not listed twice.
        if (path == prefix + nameOf(path)) hidden.insert(nameOf(path));
    }
    for (auto& [path, file] : files_) {
        const std::string name = nameOf(path);
        // Model files follow the disk listing's rules: direct children only, no names starting
        // with a dot, and only names the pattern matches.
        if (path != prefix + name || name.starts_with('.') || !matchesWildcard(pattern, name)) continue;
        FoundFile found{name, 0, 0};
        // A model file whose facts cannot be read is left out of the listing.
        if (factsOf(file, found) == 0) added.push_back(found);
    }
    return std::make_unique<ModelledSearch>(std::move(onDisk), std::move(hidden), std::move(added));
}

int ModelledDisk::materialise(File& file)
{
    // Already in memory: later openings share this one memfd.
    if (file.memory >= 0) return 0;
    UniqueFd memory(::memfd_create("quillon-model", MFD_CLOEXEC));
    if (memory.get() < 0) return errno;
    if (!file.diskSource.empty()) {
        UniqueFd source(::open(file.diskSource.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (source.get() < 0) return errno;
        // On failure the UniqueFd objects close both descriptors and the file is left unchanged.
        if (int error = copyBytes(source.get(), memory.get()); error != 0) return error;
        // From here on the bytes live only in the memfd, so factsOf and copy read the memory and
        // not the disk.
        file.diskSource.clear();
    }
    file.memory = memory.release();
    return 0;
}

int ModelledDisk::open(const std::string& path, bool)
{
    auto found = files_.find(path);
    const bool fromDisk = found == files_.end();
    if (fromDisk) {
        switch (kindOf(path)) {
        case Kind::none:
            errno = ENOENT;
            return -1;
        case Kind::directory:
            errno = EISDIR;
            return -1;
        case Kind::file:
            break;
        }
        // First opening of a disk file: an entry naming the same path as its source is made, to be
        // materialised next.
        found = files_.emplace(path, File{-1, path, 0}).first;
    }
    if (int error = materialise(found->second); error != 0) {
        // A failed first opening leaves no entry behind, so the model does not claim a file it
        // could not read.
        if (fromDisk) files_.erase(found);
        errno = error;
        return -1;
    }
    // The disk's own file under this path is now shadowed by the model's copy.
    gone_.insert(path);
    // Each opening gets a fresh descriptor on the shared memfd; the caller must close it.
    return reopen(found->second.memory);
}

int ModelledDisk::create(const std::string& path)
{
    if (kindOf(path) == Kind::directory) {
        errno = EISDIR;
        return -1;
    }
    if (!parentExists(path)) {
        errno = ENOENT;
        return -1;
    }
    // A created table starts as an empty memfd and replaces any model or disk file under that
    // name.
    File file;
    if (int error = materialise(file); error != 0) {
        errno = error;
        return -1;
    }
    place(path, std::move(file));
    return reopen(files_.at(path).memory);
}

std::vector<std::string> ModelledDisk::filesWritten() const
{
    std::vector<std::string> paths;
    // std::map iterates in key order, so the list comes out sorted.
    for (const auto& [path, file] : files_) paths.push_back(path);
    return paths;
}

std::vector<std::string> ModelledDisk::filesGone() const
{
    std::vector<std::string> paths;
    for (const std::string& path : gone_) {
        struct stat facts {};
        // A gone path is reported only if the disk still has it and the model holds no file there;
        // a path the model overwrote counts as written, not gone.
        if (files_.count(path) == 0 && ::lstat(path.c_str(), &facts) == 0) paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> ModelledDisk::directoriesMade() const
{
    return {directories_.begin(), directories_.end()};
}
