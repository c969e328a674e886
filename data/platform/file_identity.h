#pragma once
// What a host path names, and which directory it is, told apart by what the file system says rather
// than by spelling: letter case, symlinks and "." or ".." steps can spell one directory many ways.
// Takes host paths (toHostPath has already run); touches nothing.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

enum class FileKind { missing, regularFile, directory, other };   // other: symlink, FIFO, device, socket

// What is at the path, without following a final symlink (a symlink is `other`, whatever it points at).
FileKind fileKindAt(const std::string& hostPath);

struct FileIdentity {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The directory at the path (symlinks followed); nothing when there is no directory there.
std::optional<FileIdentity> directoryIdentityAt(const std::string& hostPath);

// The directory at the path, or the nearest existing directory above it when it does not exist yet,
// and every directory above that one up to the root, symlinks resolved: all the directories that a
// file made at the path would lie inside.
std::vector<FileIdentity> enclosingDirectoriesOf(const std::string& hostPath);
