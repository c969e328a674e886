#include "sorter/interrupted_lists.h"

#include <cerrno>
#include <cstring>

#include "data/database.h"
#include "data/file_helpers.h"
#include "data/filebuffer.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/bbs_paths.h"
#include "sorter/table_lock_wait.h"

namespace {

std::vector<std::string> namesIn(const std::string& directory, const std::string& pattern)
{
    std::vector<std::string> names;
    FileBuffer scan;
    for (bool done = scan.findFirst(directory + pattern); !done; done = scan.findNext())
        names.push_back(scan.name());
    // DIRFILES has a subdirectory only for the digits in use.
    if (const int error = scan.lastError(); error != 0 && error != ENOENT)
        throw FileBufferError("Cannot scan directory " + displayable(directory) + ": " + std::strerror(error));
    return names;
}

}  // namespace

bool waitForLock(const std::string& path, RetryPrompt& prompt)
{
    if (fileAccess(path) != 0)
        return false;
    Database file(path);
    file.open();
    try {
        lockTableWaiting(file, prompt);
    } catch (...) {
        file.close();
        throw;
    }
    file.close();
    return true;
}

std::vector<std::string> leftoversIn(const std::string& homeDirectory)
{
    std::vector<std::string> found;
    for (const char* pattern : {"*.NEW", "*.$$$"}) {
        for (char digit = '0'; digit <= '9'; ++digit) {
            const std::string directory = homeDirectory + "DIRFILES\\" + digit + "\\";
            for (const std::string& name : namesIn(directory, pattern)) {
                if (bbs::isFileListName(name) && name[7] == digit)
                    found.push_back(directory + name);
            }
        }
    }
    return found;
}
