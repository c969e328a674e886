/*
 * Tells what lies at a host path, using lstat, and identifies directories by device and inode
 * rather than by spelling. enclosingDirectoriesOf resolves the deepest existing part of a path and
 * then collects the identity of every directory from there up to the root.
 */
#include "data/platform/file_identity.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

FileKind fileKindAt(const std::string& hostPath) {
    struct stat status;
    // lstat does not follow a symlink, so a symlink counts as other.
    if (::lstat(hostPath.c_str(), &status) != 0) {
        return FileKind::missing;
    }
    if (S_ISREG(status.st_mode)) {
        return FileKind::regularFile;
    }
    return S_ISDIR(status.st_mode) ? FileKind::directory : FileKind::other;
}

std::optional<FileIdentity> directoryIdentityAt(const std::string& hostPath) {
    struct stat status;
    // stat follows symlinks, so a symlink to a directory yields that directory's identity.
    if (::stat(hostPath.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

std::vector<FileIdentity> enclosingDirectoriesOf(const std::string& hostPath) {
    std::string path = hostPath;
    // "/a/b/" becomes "/a/b", but "/" is left as it is.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    char resolved[PATH_MAX];
    // For "/srv/x/new/f" with "new" missing, the loop tries "/srv/x/new", then "/srv/x", which
    // resolves; a bare relative name falls back to ".".
    while (::realpath(path.c_str(), resolved) == nullptr) {
        if (path == "/" || path == ".") {
            return {};
        }
        const std::size_t slash = path.rfind('/');
        path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }
    // Every prefix of the resolved path is a real directory (no symlinks left in it).
    std::vector<FileIdentity> chain;
    std::string prefix(resolved);
    for (;;) {
        // A prefix that is not a directory is skipped: when the path names an existing file, the
        // chain starts at the file's parent.
        if (auto identity = directoryIdentityAt(prefix)) {
            chain.push_back(*identity);
        }
        if (prefix == "/") {
            break;
        }
        const std::size_t slash = prefix.rfind('/');
        // Erasing at slash 0 keeps the root: "/srv" becomes "/".
        prefix.erase(slash == 0 ? 1 : slash);
    }
    return chain;
}
