/*
 * Implements the path-level file calls declared in the header by mapping each path with toHostPath
 * and passing it to fileServices(), whose calls return a host error number, 0 for success. Three
 * local helpers turn that number into the caller's convention: runtimeResult gives 0 or -1 with
 * errno set, dosResult returns the number itself and copies it into errno, throwIfFailed throws
 * SystemError. The *Error functions and takeOwnerAndMode return the number untouched and leave
 * errno alone.
 */
#include "data/file_helpers.h"

#include <cerrno>

#include "data/platform/file_services.h"
#include "data/platform/host_path.h"
#include "errors/error.h"

namespace {

// For example, an error of 2 yields -1 with errno set to 2; success returns 0 and leaves errno as
// it was.
int runtimeResult(int error) {
    if (error == 0) {
        return 0;
    }
    errno = error;
    return -1;
}

void throwIfFailed(int error) {
    if (error != 0) {
        throw SystemError(error);
    }
}

// errno is written only on failure; the return is the error number itself, so callers test it for
// non-zero.
unsigned long dosResult(int error) {
    if (error != 0) {
        errno = error;
    }
    return static_cast<unsigned long>(error);
}

}  // namespace

int fileAccess(const std::string& path) { return runtimeResult(fileServices().exists(toHostPath(path))); }

int removeFile(const std::string& path) { return runtimeResult(fileServices().remove(toHostPath(path))); }

int renameFile(const std::string& from, const std::string& to) {
    return runtimeResult(fileServices().rename(toHostPath(from), toHostPath(to)));
}

int replaceFile(const std::string& from, const std::string& to) {
    return runtimeResult(fileServices().replace(toHostPath(from), toHostPath(to)));
}

int replaceFileUnsynced(const std::string& from, const std::string& to) {
    return runtimeResult(fileServices().replaceUnsynced(toHostPath(from), toHostPath(to)));
}

unsigned long dosDelete(const std::string& path) { return dosResult(fileServices().remove(toHostPath(path))); }

unsigned long dosMove(const std::string& from, const std::string& to) {
    return dosResult(fileServices().rename(toHostPath(from), toHostPath(to)));
}

unsigned long dosCopy(const std::string& from, const std::string& to) {
    return dosResult(fileServices().copy(toHostPath(from), toHostPath(to)));
}

int syncDirectory(const std::string& path) { return runtimeResult(fileServices().syncDirectory(toHostPath(path))); }


// found starts zeroed and is returned only when status reports 0; on failure errno carries the
// reason and nothing is returned.
std::optional<FoundFile> fileStatus(const std::string& path) {
    FoundFile found{};
    if (const int error = fileServices().status(toHostPath(path), found); error != 0) {
        errno = error;
        return std::nullopt;
    }
    return found;
}

unsigned long dosCreateDir(const std::string& path) {
    return dosResult(fileServices().makeDirectory(toHostPath(path)));
}

FileKind fileKind(const std::string& path) { return fileKindAt(toHostPath(path)); }

std::optional<FileIdentity> directoryIdentity(const std::string& path) { return directoryIdentityAt(toHostPath(path)); }

std::vector<FileIdentity> enclosingDirectories(const std::string& path) {
    return enclosingDirectoriesOf(toHostPath(path));
}

// The same query as fileAccess, but the raw error number is returned and errno is not touched.
int accessError(const std::string& path) { return fileServices().exists(toHostPath(path)); }

int renameError(const std::string& from, const std::string& to) {
    return fileServices().rename(toHostPath(from), toHostPath(to));
}

void removeFileOrThrow(const std::string& path) { throwIfFailed(fileServices().remove(toHostPath(path))); }

void replaceFileOrThrow(const std::string& from, const std::string& to) {
    throwIfFailed(fileServices().replace(toHostPath(from), toHostPath(to)));
}

void syncDirectoryOrThrow(const std::string& path) { throwIfFailed(fileServices().syncDirectory(toHostPath(path))); }

// The argument order flips here: fileServices takes the model first, then the path that receives
// its owner and mode.
int takeOwnerAndMode(const std::string& path, const std::string& model) {
    return fileServices().takeOwnerAndMode(toHostPath(model), toHostPath(path));
}
