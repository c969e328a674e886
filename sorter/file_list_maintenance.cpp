// Bringing a working copy back: purge, put it in place of its list, or rebuild the list sorted.
#include <iostream>

#include "data/file_helpers.h"
#include "data/index_rebuild.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/area_directory.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"
#include "sorter/retry_prompt.h"

namespace {

void appendRecordImage(Database& source, Database& target)
{
    target.appendBlank();
    copyRecordImage(source, target);
}

}  // namespace

bool AreaDirectory::deleteListedFile()
{
    const std::string name = trimmedField(fileList_, "DOSNAME");
    if (name.empty())
        return false;   // the path would name the directory itself
    const std::string path = directoryPath_ + bbs::fileNameOnDisk(name);
    if (!bbs::staysInDirectory(name)) {
        std::cout << "Not deleting " << displayable(path) << ": the name reaches outside its directory." << std::endl;
        return false;
    }
    if (fileAccess(path) != 0)
        return false;
    if (dosDelete(path) != 0) {
        std::cout << "Unable to delete file: " << displayable(path) << std::endl;
        return true;
    }
    return false;
}

void AreaDirectory::purge()
{
    // One pass, one look at each record's type (lists are long and purged after every placement). An
    // entry being removed takes the continuation lines behind it; any other type ends that run.
    bool removingEntry = false;
    bool anyDeleted = false;
    for (fileList_.top(); !fileList_.eof(); fileList_.skip()) {
        const char type = entryTypeCode(fileList_);
        if (type == static_cast<char>(EntryType::continuation)) {
            if (removingEntry)
                fileList_.deleteRecord();
            anyDeleted = anyDeleted || fileList_.isDeleted();
            continue;
        }
        removingEntry = false;
        if (type == static_cast<char>(EntryType::file) && fileList_.isDeleted()) {
            // A failed deletion is reported once; the entry still goes with its continuation lines.
            if (filesToKeep_.count(fileList_.recordNumber()) == 0)
                deleteListedFile();
            removingEntry = true;
        } else if (type == static_cast<char>(EntryType::unlisted)) {
            if (fileList_.isDeleted())
                deleteListedFile();
            fileList_.deleteRecord();
            removingEntry = true;
        }
        anyDeleted = anyDeleted || fileList_.isDeleted();
    }
    // A pack with nothing to remove would only rewrite the file.
    if (anyDeleted)
        fileList_.pack();
    filesToKeep_.clear();   // record numbers change with the pack
}

bool AreaDirectory::closeWithRetry()
{
    purge();
    fileList_.sync();   // on the disk before the rename makes it the list
    if (!replaceWithRetry(replaceFile))
        return false;
    rebuildListIndex();
    return true;
}

void AreaDirectory::makeReady()
{
    purge();
    fileList_.sync();
    const std::string readyName = bbs::readyListOf(listName_);
    // A plain rename: file systems that journal renames in order make it durable with the rename over
    // the list that follows the move, and its own directory sync would double the cost of a placement.
    if (renameFile(workingCopyPath(), listDirectory_ + readyName) != 0)
        throw SystemError();
    listName_ = readyName;
}

bool AreaDirectory::putInPlace()
{
    // Not synced here: until the rename reaches the disk the ready list keeps the listing for the next
    // run, and the sort that ends the run replaces this list again, synced. A directory sync per
    // placement was a third of the run's time.
    return replaceWithRetry(replaceFileUnsynced);
}

void AreaDirectory::rebuildListIndex()
{
    rebuildIndexInPlace(listPath());
}

bool AreaDirectory::replaceWithRetry(int (*replace)(const std::string&, const std::string&))
{
    workingCopyMade_ = false;   // from here on it may be the only copy of its listings: never discard it
    const std::string listPath = this->listPath();
    // The lock is held until the list is replaced: a run waiting for it then copies the new list.
    for (int attempt = 1;; ++attempt) {
        try {
            if (replace(workingCopyPath(), listPath) != 0)
                throw SystemError();
            fileList_.close();
            return true;
        } catch (const SystemError& failure) {
            // Giving up leaves the working copy on disk beside the unchanged list.
            if (prompt_.askRetry(listPath, failure.message(), attempt) == RetryPrompt::Answer::giveUp) {
                fileList_.close();
                return false;
            }
        }
    }
}

void AreaDirectory::buildSortIndex(Database& index)
{
    index.addField("ENTRYTYPE", 'N', 2, 0);
    index.addField("DOSNAME", 'C', 12, 0);
    index.addField("DATE", 'D', 8, 0);
    // Ten digits, not four: a list of more than 9,999 records would otherwise store RECNUM as
    // asterisks and lose its entries in the rebuild. Nothing but this run reads the index.
    index.addField("RECNUM", 'N', 10, 0);
    index.create();
    try {
        for (fileList_.top(); !fileList_.eof(); fileList_.skip()) {
            if (!isEntryType(fileList_, EntryType::file))
                continue;
            index.appendBlank();
            index.field("ENTRYTYPE").assign(fileList_.field("ENTRYTYPE"));
            index.field("DOSNAME").assign(fileList_.field("DOSNAME"));
            index.field("DATE").assign(fileList_.field("DATE"));
            index.field("RECNUM").assignLong(fileList_.recordNumber());
        }
    } catch (...) {
        index.close();
        throw;
    }
}

void AreaDirectory::rebuildList(Database& newList, Database& index)
{
    newList.copyStructure(fileList_);
    newList.create();
    try {
        fileList_.top();
        while (!fileList_.eof() && isEntryType(fileList_, EntryType::header)) {
            appendRecordImage(fileList_, newList);
            fileList_.skip();
        }
        // Records above the first file entry that are not header lines at the very top belong to no
        // entry; they keep their order right behind the header lines rather than being dropped.
        while (!fileList_.eof() && !isEntryType(fileList_, EntryType::file)) {
            appendRecordImage(fileList_, newList);
            fileList_.skip();
        }
        for (index.top(); !index.eof(); index.skip()) {
            // In a list sorted by the last run the next entry is mostly the one already current.
            const long entryRecord = index.field("RECNUM").asLong();
            if (fileList_.eof() || fileList_.recordNumber() != entryRecord)
                fileList_.go(entryRecord);
            do {
                appendRecordImage(fileList_, newList);
                fileList_.skip();
            } while (!fileList_.eof() && !isEntryType(fileList_, EntryType::file));
        }
    } catch (...) {
        newList.close();   // the index is sortList's to close
        throw;
    }
}

void AreaDirectory::sortList(const std::string& fieldName)
{
    purge();
    const std::string indexPath = listDirectory_ + bbs::sortIndexOf(listName_);
    const std::string listPath = this->listPath();
    // Rebuilt beside the list and renamed over it when complete: the list is never missing, so a run
    // that dies meanwhile leaves it as it was.
    const std::string rebuiltPath = listDirectory_ + bbs::rebuiltListOf(listName_);

    Database index(indexPath);
    buildSortIndex(index);
    Database newList(rebuiltPath);
    try {
        index.sort(fieldName);
        rebuildList(newList, index);
    } catch (...) {
        index.close();
        throw;
    }
    index.close();
    newList.sync();
    newList.close();
    if (replaceFile(rebuiltPath, listPath) != 0)
        throw SystemError();
    fileList_.close();
    if (removeFile(indexPath) != 0)
        throw SystemError();
    if (removeFile(workingCopyPath()) != 0)
        throw SystemError();
    rebuildIndexInPlace(listPath);
}

// The list is in place by now, whatever its index does: the message must say that the list is fine
// and its index is not.
void AreaDirectory::rebuildIndexInPlace(const std::string& listPath)
{
    try {
        rebuildIndexOf(listPath);
    } catch (const Error& failure) {
        throw Error(displayable(listPath) + " is in place, but its index (.CDX) could not be rebuilt to match it: " +
                    failure.message());
    }
}
