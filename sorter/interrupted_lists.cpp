#include "sorter/interrupted_lists.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "data/database.h"
#include "data/file_helpers.h"
#include "data/filebuffer.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/bbs_paths.h"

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

// Waits for the file's lock; false when it is gone by then (the run that held it put it in place).
bool waitUntilFree(const std::string& path)
{
    return waitForLock(path) && fileAccess(path) == 0;
}

void restore(const std::string& from, const std::string& listPath)
{
    if (replaceFile(from, listPath) != 0)
        throw SystemError();
    std::cout << "RESTORED: " << displayable(listPath) << " from " << displayable(from) << std::endl;
}

}  // namespace

bool waitForLock(const std::string& path)
{
    if (fileAccess(path) != 0)
        return false;
    Database file(path);
    file.open();
    file.lockFile();
    file.close();
    return true;
}

bool restoreReadyList(const std::string& readyPath, const std::string& listPath)
{
    if (!waitUntilFree(readyPath))
        return false;
    restore(readyPath, listPath);
    return true;
}

void restoreInterruptedLists(const std::string& homeDirectory)
{
    for (char digit = '0'; digit <= '9'; ++digit) {
        const std::string directory = homeDirectory + "DIRFILES\\" + digit + "\\";
        for (const std::string& name : namesIn(directory, "*.NEW")) {
            if (!bbs::isFileListName(name) || name[7] != digit)
                continue;
            // A run placing a file holds the working copy's lock, then the ready list's.
            waitForLock(directory + bbs::workingCopyOf(name));
            restoreReadyList(directory + name, directory + bbs::listOf(name));
        }
        for (const std::string& name : namesIn(directory, "*.$$$")) {
            if (!bbs::isFileListName(name) || name[7] != digit)
                continue;
            const std::string listPath = directory + bbs::listOf(name);
            if (fileAccess(listPath) != 0 && waitUntilFree(directory + name) && fileAccess(listPath) != 0)
                restore(directory + name, listPath);
        }
    }
}
