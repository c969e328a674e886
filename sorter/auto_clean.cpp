/*
 * Reconciles a working copy's file list with one scan of its area's directory. autoClean scans the
 * directory into a DirectoryListing, then walks the type-1 records: a record whose file is found
 * has SIZE and DATE corrected, and that file is taken out of the listing. An entry whose file is
 * missing is marked deleted, and its record number goes into filesToKeep if it was not deleted
 * already. Whatever the listing still holds at the end has no entry and is appended as a type-4
 * record.
 */
#include "sorter/auto_clean.h"

#include <algorithm>
#include <ctime>
#include <iostream>

#include "output/console.h"
#include "errors/displayable.h"
#include "sorter/bbs_paths.h"
#include "sorter/directory_listing.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"
#include "sorter/working_copy.h"

namespace {

void checkSize(Database& list, const std::string& name, const ListedFile& file);
void checkDate(Database& list, const std::string& name, const ListedFile& file);
void addUnlistedFiles(Database& list, const DirectoryListing& listing);

}  // namespace

void autoClean(WorkingCopy& copy, const std::string& fileArea, std::set<long>& filesToKeep)
{
    Database& list = copy.list();
    std::cout << "AUTO-CLEANING: " << TimeValue{std::time(nullptr)} << std::endl;
    // With no separator in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the
    // whole path is shown.
    const std::string workingName = copy.path().substr(copy.path().find_last_of("\\/") + 1);
    std::cout << "  Directory: " << displayable(fileArea) << " - " << displayable(workingName) << std::endl;
    std::cout << "  Disk: " << displayable(copy.area().diskName) << std::endl;
    std::cout << "  Scanning directory..." << std::endl;
    DirectoryListing listing;
    // build throws when the directory cannot be read, before any record has been changed.
    listing.build(copy.area().directoryPath);

    for (list.top(); !list.eof(); list.skip()) {
        if (!isEntryType(list, EntryType::file))
            continue;
        const std::string name = trimmedField(list, "DOSNAME");
        // The match ignores case, and a disk name without a dot is compared with a dot added, so a
        // DOSNAME of "NOTES." finds the disk file NOTES.
        if (listing.find(name)) {
            checkSize(list, name, listing.current());
            checkDate(list, name, listing.current());
            // Removing the matched file keeps it from matching a later entry of the same name, and
            // keeps it out of the type-4 entries added at the end.
            listing.removeCurrent();
        } else if (bbs::staysInDirectory(name) &&
                   isNotRegularFile(copy.area().directoryPath + bbs::fileNameOnDisk(name))) {
            // Not a file the area can list, and not gone either: the entry stays for the sysop to see.
            std::cout << "    " << displayable(name) << " is not a regular file; left as it is." << std::endl;
        } else {
            std::cout << "    " << displayable(name) << " not found." << std::endl;
            // Purge skips deleting the disk file of records in filesToKeep; an entry that was
            // already marked deleted is left out of the set.
            if (!list.isDeleted())
                filesToKeep.insert(list.recordNumber());
            list.deleteRecord();
        }
    }
    // By now the listing holds only the disk files that no entry matched.
    addUnlistedFiles(list, listing);
}

namespace {

// Compares SIZE with the file's kilobytes, rounded up and capped at four digits. For 10,240,000
// bytes, the file is 10000 KB, so storable is 9999; a list already showing 9999 is left alone.
void checkSize(Database& list, const std::string& name, const ListedFile& file)
{
    const long listed = list.field("SIZE").asLong();
    const long actual = kilobytesOf(file.size);
    // SIZE holds four digits; a larger file is listed with the largest size that fits rather than
    // with asterisks, which would read back as 0.
    const long storable = std::min(actual, largestListedSize);
    if (listed == storable)
        return;
    const std::string shown = displayable(name);
    std::cout << "    " << shown << ": " << " Listed Size: " << listed << std::endl;
    std::cout << "    " << std::string(shown.size() + 3, ' ') << " Actual Size: " << actual << std::endl;
    list.field("SIZE").assignLong(storable);
    if (storable != actual)
        std::cout << "    " << shown << ": " << actual << " KB do not fit SIZE; listed as " << storable
                  << "." << std::endl;
}

// Compares DATE as it reads back, trimmed, with the file's MM/DD/YY date; only a difference is
// reported and rewritten.
void checkDate(Database& list, const std::string& name, const ListedFile& file)
{
    const std::string listed = trimmedField(list, "DATE");
    if (listed == file.date)
        return;
    const std::string shown = displayable(name);
    std::cout << "    " << shown << ": " << " Listed Date: " << displayable(listed) << std::endl;
    std::cout << "    " << std::string(shown.size() + 3, ' ') << " Actual Date: " << file.date << std::endl;
    // Stored with the file's own century: MM/DD/YY text would be written back as 19YY.
    list.field("DATE").assign(file.storedDate);
}

void addUnlistedFiles(Database& list, const DirectoryListing& listing)
{
    for (const ListedFile& file : listing.files()) {
        list.appendBlank();
        // EntryType::unlisted is the character '4'. Subtracting '0' gives the number 4, and its
        // second stored character in the two-digit field reads back as '4'.
        list.field("ENTRYTYPE").assignLong(static_cast<long>(EntryType::unlisted) - '0');
        list.field("DOSNAME").assign(upperCase(file.name));
        list.field("SIZE").assignLong(std::min(kilobytesOf(file.size), largestListedSize));
        list.field("DATE").assign(file.storedDate);
        list.field("DLCOUNT").assignLong(0);
    }
}

}  // namespace
