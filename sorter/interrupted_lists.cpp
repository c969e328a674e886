#include "sorter/interrupted_lists.h"

#include <cerrno>
#include <cstring>
#include <iostream>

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
    // Not read as a table: a leftover that no run holds may be empty or torn, and must not stop every
    // later run from getting past it.
    waitForLockOf(path, [&path] { return tryTableLockOf(path); }, prompt);
    return true;
}

void setAsideUnreadable(const std::string& leftover, const std::string& listPath, const std::string& reason)
{
    const std::string directory = leftover.substr(0, leftover.find_last_of("\\/") + 1);
    const std::string aside = directory + bbs::damagedCopyOf(leftover.substr(directory.size()));
    std::cout << "SET ASIDE: " << displayable(leftover);
    if (const int error = renameError(leftover, aside); error == 0)   // an earlier one kept there is not replaced
        std::cout << " as " << displayable(aside);
    else
        std::cout << " left where it is (" << displayable(aside) << ": " << std::strerror(error) << ")";
    std::cout << ": it is not a readable list (" << displayable(reason) << "), and it may be the last copy of "
              << displayable(listPath) << "." << std::endl;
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
