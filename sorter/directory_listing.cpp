/*
 * Fills a DirectoryListing from one FileBuffer scan, keeping each file's date in two text forms,
 * and lets cleaning find, read and consume entries by name. isNotRegularFile covers the entries
 * the scan leaves out.
 */
#include "sorter/directory_listing.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "data/file_helpers.h"
#include "data/filebuffer.h"
#include "errors/displayable.h"
#include "errors/error.h"

std::string dateText(int year, int month, int day)
{
    char text[16];
    // Each part is cut to two digits: 5 March 2024 gives "03/05/24".
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month % 100, day % 100, year % 100);
    return text;
}

std::string storedDateText(int year, int month, int day)
{
    char text[16];
    // The same date gives "20240305", keeping its century.
    std::snprintf(text, sizeof text, "%04d%02d%02d", year % 10000, month % 100, day % 100);
    return text;
}

void DirectoryListing::build(const std::string& directoryPath)
{
    clear();
    FileBuffer scan;
    // findFirst and findNext return true when nothing more is found.
    for (bool done = scan.findFirst(directoryPath + "*.*"); !done; done = scan.findNext()) {
        const FileDate date = scan.date();
        files_.push_back({scan.name(), scan.size(), dateText(date.year, date.month, date.day),
                          storedDateText(date.year, date.month, date.day)});
    }
    // Set after all the appends, so current_ does not refer to any file until a find succeeds.
    current_ = files_.end();
    // A directory that cannot be read is not an empty one: cleaning would mark every entry as not
    // found, and the purge would drop the listings of files that are all still there.
    if (const int error = scan.lastError(); error != 0) {
        // The partial scan is dropped so that the listing cannot pass for the directory's
        // contents.
        files_.clear();
        throw FileBufferError("Cannot scan directory " + displayable(directoryPath) + ": " + std::strerror(error));
    }
}

bool DirectoryListing::find(const std::string& name)
{
    for (auto file = files_.begin(); file != files_.end(); ++file) {
        std::string candidate = file->name;
        if (candidate.find('.') == std::string::npos)
            candidate += '.';
        if (strcasecmp(candidate.c_str(), name.c_str()) == 0) {
            current_ = file;
            return true;
        }
    }
    current_ = files_.end();
    return false;
}

void DirectoryListing::removeCurrent()
{
    if (current_ != files_.end())
        current_ = files_.erase(current_);
    // After a removal there is no current entry; current() must wait for the next successful find.
    current_ = files_.end();
}

bool isNotRegularFile(const std::string& path)
{
    const FileKind kind = fileKind(path);
    // Only the directory and other kinds count, so a regular file gives false.
    return kind == FileKind::directory || kind == FileKind::other;
}
