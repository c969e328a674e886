// Automatic cleaning: reconcile a working copy with the files really in its directory.
#include <algorithm>
#include <ctime>
#include <iostream>

#include "errors/displayable.h"
#include "output/console.h"
#include "sorter/area_directory.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"

void AreaDirectory::autoClean()
{
    std::cout << "AUTO-CLEANING: " << TimeValue{std::time(nullptr)} << std::endl;
    std::cout << "  Directory: " << displayable(fileArea_) << " - " << displayable(listName_) << std::endl;
    std::cout << "  Disk: " << displayable(diskName_) << std::endl;
    std::cout << "  Scanning directory..." << std::endl;
    listing_.build(directoryPath_);

    for (fileList_->top(); !fileList_->eof(); fileList_->skip()) {
        if (!isEntryType(*fileList_, EntryType::file))
            continue;
        const std::string name = trimmedField(*fileList_, "DOSNAME");
        if (listing_.find(name)) {
            checkSize(name);
            checkDate(name);
            listing_.removeCurrent();
        } else if (bbs::staysInDirectory(name) && isNotRegularFile(directoryPath_ + bbs::fileNameOnDisk(name))) {
            // Not a file the area can list, and not gone either: the entry stays for the sysop to see.
            std::cout << "    " << displayable(name) << " is not a regular file; left as it is." << std::endl;
        } else {
            std::cout << "    " << displayable(name) << " not found." << std::endl;
            if (!fileList_->isDeleted())
                filesToKeep_.insert(fileList_->recordNumber());
            fileList_->deleteRecord();
        }
    }
    addUnlistedFiles();
    listing_.clear();
}

void AreaDirectory::checkSize(const std::string& name)
{
    const long listed = fileList_->field("SIZE").asLong();
    const long actual = kilobytesOf(listing_.current().size);
    // SIZE holds four digits; a larger file is listed with the largest size that fits rather than
    // with asterisks, which would read back as 0.
    const long storable = std::min(actual, largestListedSize);
    if (listed == storable)
        return;
    const std::string shown = displayable(name);
    std::cout << "    " << shown << ": " << " Listed Size: " << listed << std::endl;
    std::cout << "    " << std::string(shown.size() + 3, ' ') << " Actual Size: " << actual << std::endl;
    fileList_->field("SIZE").assignLong(storable);
    if (storable != actual)
        std::cout << "    " << shown << ": " << actual << " KB do not fit SIZE; listed as " << storable
                  << "." << std::endl;
}

void AreaDirectory::checkDate(const std::string& name)
{
    const std::string listed = trimmedField(*fileList_, "DATE");
    const ListedFile& file = listing_.current();
    if (listed == file.date)
        return;
    const std::string shown = displayable(name);
    std::cout << "    " << shown << ": " << " Listed Date: " << displayable(listed) << std::endl;
    std::cout << "    " << std::string(shown.size() + 3, ' ') << " Actual Date: " << file.date << std::endl;
    // Stored with the file's own century: MM/DD/YY text would be written back as 19YY.
    fileList_->field("DATE").assign(file.storedDate);
}

void AreaDirectory::addUnlistedFiles()
{
    for (const ListedFile& file : listing_.files()) {
        fileList_->appendBlank();
        fileList_->field("ENTRYTYPE").assignLong(static_cast<long>(EntryType::unlisted) - '0');
        fileList_->field("DOSNAME").assign(upperCase(file.name));
        fileList_->field("SIZE").assignLong(std::min(kilobytesOf(file.size), largestListedSize));
        fileList_->field("DATE").assign(file.storedDate);
        fileList_->field("DLCOUNT").assignLong(0);
    }
}
