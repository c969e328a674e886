/*
 * Gives the host and read-only layers their open(2) calls, and keeps one module-wide pointer to
 * the layer the engine uses, which starts at the host's own; tableFiles() reads it and
 * setTableFiles() swaps it.
 */
#include "xbase/table_files.h"

#include <cerrno>
#include <fcntl.h>

namespace xbase {

namespace {

SystemTableFiles systemFiles;
TableFiles* current = &systemFiles;

}  // namespace

int SystemTableFiles::open(const std::string& path, bool forWriting)
{
    return ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
}

int SystemTableFiles::create(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int ReadOnlyTableFiles::open(const std::string& path, bool forWriting)
{
    if (forWriting) {
        errno = EROFS;
        return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int ReadOnlyTableFiles::create(const std::string&)
{
    errno = EROFS;
    return -1;
}

TableFiles& tableFiles()
{
    return *current;
}

TableFiles* setTableFiles(TableFiles* files)
{
    TableFiles* previous = current;
    // A null argument falls back to the static host layer, so current is never null and neither is
    // the previous value returned.
    current = files != nullptr ? files : &systemFiles;
    return previous;
}

}  // namespace xbase
