/*
 * Walks a directory for FileBuffer. The search path is split into a directory and a pattern, the
 * directory is mapped to a host path, and the installed file services open a DirectorySearch that
 * fills the private Search state. findFirst starts or restarts a walk and findNext advances it.
 * The accessors throw unless the last step produced a match, and lastError keeps the error number
 * of the last step.
 */
#include "data/filebuffer.h"

#include <ctime>
#include <utility>

#include "data/platform/file_services.h"
#include "data/platform/host_path.h"
#include "errors/error.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// "D:\BBS\TIC\*.*" -> {"D:\BBS\TIC\", "*.*"}; "D:*.*" -> {"D:", "*.*"}; "*.*" -> {".", "*.*"}.
std::pair<std::string, std::string> splitSearchPath(const std::string& searchPath) {
    // Scans back from the end to the last separator; cut then equals the length of the directory
    // part, including that separator.
    std::size_t cut = searchPath.size();
    while (cut > 0 && !isSeparator(searchPath[cut - 1])) {
        --cut;
    }
    // With no separator but a drive letter, as in "D:*.*", the directory is the drive itself.
    if (cut == 0 && searchPath.size() >= 2 && searchPath[1] == ':') {
        cut = 2;
    }
    std::string directory = cut == 0 ? "." : searchPath.substr(0, cut);
    return {directory, searchPath.substr(cut)};
}

}  // namespace

struct FileBuffer::Search {
    std::unique_ptr<DirectorySearch> handle;   // null: no search, or the last one could not start
    FoundFile current;
    int error = 0;
};

FileBuffer::FileBuffer() : search_(std::make_unique<Search>()) {}

FileBuffer::~FileBuffer() = default;

bool FileBuffer::findFirst(const std::string& searchPath) {
    search_->handle.reset();   // the previous search is closed before the new one opens
    entryValid_ = false;
    auto [directory, pattern] = splitSearchPath(searchPath);
    search_->handle = fileServices().search(toHostPath(directory), pattern, search_->error);
    // A search that could not start reports "nothing found"; the reason stays in search_->error
    // for lastError.
    if (!search_->handle) {
        return true;
    }
    return findNext();
}

bool FileBuffer::findNext() {
    if (!search_->handle) {
        entryValid_ = false;
        return true;
    }
    entryValid_ = search_->handle->next(search_->current);
    // A normal end of the directory gives error 0, so a caller can tell it apart from a failed
    // read.
    search_->error = entryValid_ ? 0 : search_->handle->error();
    return !entryValid_;
}

int FileBuffer::lastError() const { return search_->error; }

const char* FileBuffer::name() const {
    if (!entryValid_) {
        throw FileBufferError("Attempt to read name from invalid file buffer.");
    }
    return search_->current.name.c_str();
}

std::uint32_t FileBuffer::size() const {
    if (!entryValid_) {
        throw FileBufferError("Attempt to read size from invalid file buffer.");
    }
    return search_->current.size;
}

FileDate FileBuffer::date() const {
    if (!entryValid_) {
        throw FileBufferError("Attempt to read date from invalid file buffer.");
    }
    std::tm local{};
    ::localtime_r(&search_->current.modified, &local);
    // tm_mon counts from 0 and tm_year from 1900: a file written on 31 December 1995 gives tm_mon
    // 11 and tm_year 95, so the result is {31, 12, 1995}.
    return FileDate{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}
