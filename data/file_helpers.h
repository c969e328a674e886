#pragma once
// Whole-file operations on OS/2 paths (drive letters, backslashes, any case), as the program uses them.
// None throws. The run-time-library style calls return 0 or -1 with errno set; the Dos* calls return
// 0 or a non-zero error code that callers only test for non-zero (it is the host's error number, and
// errno is set to it as well). Every call maps the path (toHostPath) and goes through fileServices().
#include <optional>
#include <string>
#include <vector>

#include "data/platform/file_identity.h"
#include "data/platform/file_services.h"

int fileAccess(const std::string& path);                        // access(path, 0): 0 when it exists
int removeFile(const std::string& path);                        // remove()
int renameFile(const std::string& from, const std::string& to); // fails when `to` exists
int replaceFile(const std::string& from, const std::string& to); // atomic rename over `to`, made durable
int replaceFileUnsynced(const std::string& from, const std::string& to); // the same, durable only later
unsigned long dosDelete(const std::string& path);
unsigned long dosMove(const std::string& from, const std::string& to);   // fails when `to` exists or across file systems
unsigned long dosCopy(const std::string& from, const std::string& to);   // replaces `to`, keeps the modification time
unsigned long dosCreateDir(const std::string& path);                     // an existing directory is fine

// The same questions on OS/2 paths (file_identity.h): what is there, without following a final
// symlink; which directory it is; which directories a file made there would lie inside.
FileKind fileKind(const std::string& path);
std::optional<FileIdentity> directoryIdentity(const std::string& path);
std::vector<FileIdentity> enclosingDirectories(const std::string& path);

int syncDirectory(const std::string& path);                              // 0, or -1 with errno

// For callers that report a failure: the host's error number (0 for success), errno left alone, or a
// SystemError carrying it. The Dos* calls above already return that number.
int accessError(const std::string& path);                                // fileAccess()
int renameError(const std::string& from, const std::string& to);         // renameFile()
void removeFileOrThrow(const std::string& path);
void replaceFileOrThrow(const std::string& from, const std::string& to);
void syncDirectoryOrThrow(const std::string& path);
// Gives `path` the owner, group and mode of `model` (FileServices::takeOwnerAndMode).
int takeOwnerAndMode(const std::string& path, const std::string& model);
// Size and modification time of a regular file; nothing when there is none (or errno says why not).
std::optional<FoundFile> fileStatus(const std::string& path);
