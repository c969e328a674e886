// Bringing a working copy back: purge, put it in place of its list, or rebuild the list sorted.
#include <cstring>
#include <iostream>
#include <set>

#include "data/file_helpers.h"
#include "data/index_rebuild.h"
#include "data/platform/sole_access.h"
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
    const std::string name = trimmedField(*fileList_, "DOSNAME");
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
    for (fileList_->top(); !fileList_->eof(); fileList_->skip()) {
        const char type = entryTypeCode(*fileList_);
        if (type == static_cast<char>(EntryType::continuation)) {
            if (removingEntry)
                fileList_->deleteRecord();
            anyDeleted = anyDeleted || fileList_->isDeleted();
            continue;
        }
        removingEntry = false;
        if (type == static_cast<char>(EntryType::file) && fileList_->isDeleted()) {
            // A failed deletion is reported once; the entry still goes with its continuation lines.
            if (filesToKeep_.count(fileList_->recordNumber()) == 0)
                deleteListedFile();
            changes_.removed.emplace_back(fileList_->recordBuffer() + 1, fileList_->recordWidth() - 1);
            removingEntry = true;
        } else if (type == static_cast<char>(EntryType::unlisted)) {
            if (fileList_->isDeleted())
                deleteListedFile();
            fileList_->deleteRecord();
            removingEntry = true;
        }
        anyDeleted = anyDeleted || fileList_->isDeleted();
    }
    // A pack with nothing to remove would only rewrite the file.
    if (anyDeleted)
        fileList_->pack();
    filesToKeep_.clear();   // record numbers change with the pack
}

bool AreaDirectory::closeWithRetry()
{
    purge();
    fileList_->sync();   // on the disk before the rename makes it the list
    if (!replaceWithRetry(replaceFile))
        return false;
    rebuildListIndex();
    return true;
}

void AreaDirectory::makeReady()
{
    purge();
    fileList_->sync();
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
    // The list stays locked (the working copy's lock went with it) until its index matches it.
    try {
        rebuildIndexInPlace(listPath());
    } catch (...) {
        fileList_->close();
        throw;
    }
    fileList_->close();
}

bool AreaDirectory::replaceWithRetry(int (*replace)(const std::string&, const std::string&))
{
    workingCopyMade_ = false;   // from here on it may be the only copy of its listings: never discard it
    const std::string listPath = this->listPath();
    for (int attempt = 1;; ++attempt) {
        std::string refusal;
        {
            SoleAccess list(listPath, SoleAccess::Lease::wanted);
            try {
                if (list.state() == SoleAccess::State::held && reapplyIfChanged(list))
                    list.retakeLease();
                refusal = list.refusal();
                if (refusal.empty()) {
                    // A list replaced from root's cron must stay the BBS's to write.
                    if (list.state() == SoleAccess::State::held)
                        list.giveOwnerAndModeTo(workingCopyPath());
                    if (replace(workingCopyPath(), listPath) != 0)
                        throw SystemError();
                    // The lease and the old list's lock go with `list`; the working copy's lock is the
                    // new list's now, until its index is rebuilt.
                    return true;
                }
            } catch (const SystemError& failure) {
                refusal = failure.message();
            }
        }
        // Giving up leaves the working copy on disk beside the unchanged list.
        if (prompt_.askRetry(listPath, refusal, attempt) == RetryPrompt::Answer::giveUp) {
            fileList_->close();
            return false;
        }
    }
}

bool AreaDirectory::reapplyIfChanged(SoleAccess& list)
{
    if (!copiedFrom_ || list.snapshot() == *copiedFrom_)
        return false;
    list.dropLease();   // our own copy must not wait for our own lease
    const std::string listPath = this->listPath();
    // Beside the working copy, under the name it does not have: the ready name, or the working name
    // when the working copy is the ready list already.
    const std::string readyName = bbs::readyListOf(listName_);
    const std::string freshName = listName_ == readyName ? bbs::workingCopyOf(listName_) : readyName;
    const std::string freshPath = listDirectory_ + freshName;
    // The list is locked by us: nobody who honours its lock changes it during the copy.
    if (dosCopy(listPath, freshPath) != 0)
        throw Error("Can't create temporary file for:\r\n" + displayable(listPath));
    copiedFrom_ = list.snapshot();
    auto fresh = std::make_unique<Database>(freshPath);
    fresh->open();
    fresh->lockFile();

    const std::string stalePath = workingCopyPath();
    fileList_->close();
    dosDelete(stalePath);
    fileList_ = std::move(fresh);
    listName_ = freshName;
    std::cout << "  " << displayable(listPath) << " changed since it was copied: this run's changes are made again on it."
              << std::endl;

    forgetRemovedEntries();
    const std::vector<Listing> placed = std::move(changes_.placed);
    changes_.placed.clear();
    for (const Listing& listing : placed)
        placeListing(listing);
    purge();
    fileList_->sync();
    return true;
}

// The entries the purge took out before are marked again where they still stand unchanged; their files
// stay (placement moved them out, or cleaning found none; a file there now is another one).
void AreaDirectory::forgetRemovedEntries()
{
    if (changes_.removed.empty())
        return;
    const std::set<std::string> removed(changes_.removed.begin(), changes_.removed.end());
    for (fileList_->top(); !fileList_->eof(); fileList_->skip()) {
        if (fileList_->isDeleted() || !isEntryType(*fileList_, EntryType::file))
            continue;
        const std::string image(fileList_->recordBuffer() + 1, fileList_->recordWidth() - 1);
        if (removed.count(image) != 0) {
            filesToKeep_.insert(fileList_->recordNumber());
            fileList_->deleteRecord();
        }
    }
}

bool AreaDirectory::placeListing(const Listing& listing)
{
    if (listing.records.empty())
        return false;
    Database& list = *fileList_;
    list.top();
    const bool overwrite = !list.locate("DOSNAME", listing.name, CaseCompare::exact);
    copyListingInto(listing, overwrite);
    changes_.placed.push_back(listing);
    return overwrite;
}

// The listing's records over the entry of the same name (inserting or dropping continuation lines so
// that the old entry's records are replaced in place), or appended at the end.
void AreaDirectory::copyListingInto(const Listing& listing, bool overwrite)
{
    Database& list = *fileList_;
    const auto width = static_cast<std::size_t>(list.recordWidth());
    for (std::size_t i = 0; i < listing.records.size(); ++i) {
        const std::string& image = listing.records[i];
        if (image.size() != width)
            throw Error("File list layouts differ: " + workingCopyPath());
        if (i > 0 && overwrite) {
            list.skip();
            if (list.eof() || !isEntryType(list, EntryType::continuation))
                list.insertBlank();
        } else if (!overwrite) {
            list.appendBlank();
        }
        std::memcpy(list.recordBuffer(), image.data(), width);
        list.setChanged();
        list.recall();
    }
    if (overwrite) {
        for (list.skip(); !list.eof() && isEntryType(list, EntryType::continuation); list.skip())
            list.deleteRecord();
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
        for (fileList_->top(); !fileList_->eof(); fileList_->skip()) {
            if (!isEntryType(*fileList_, EntryType::file))
                continue;
            index.appendBlank();
            index.field("ENTRYTYPE").assign(fileList_->field("ENTRYTYPE"));
            index.field("DOSNAME").assign(fileList_->field("DOSNAME"));
            index.field("DATE").assign(fileList_->field("DATE"));
            index.field("RECNUM").assignLong(fileList_->recordNumber());
        }
    } catch (...) {
        index.close();
        throw;
    }
}

void AreaDirectory::rebuildList(Database& newList, Database& index)
{
    newList.copyStructure(*fileList_);
    newList.create();
    try {
        fileList_->top();
        while (!fileList_->eof() && isEntryType(*fileList_, EntryType::header)) {
            appendRecordImage(*fileList_, newList);
            fileList_->skip();
        }
        // Records above the first file entry that are not header lines at the very top belong to no
        // entry; they keep their order right behind the header lines rather than being dropped.
        while (!fileList_->eof() && !isEntryType(*fileList_, EntryType::file)) {
            appendRecordImage(*fileList_, newList);
            fileList_->skip();
        }
        for (index.top(); !index.eof(); index.skip()) {
            // In a list sorted by the last run the next entry is mostly the one already current.
            const long entryRecord = index.field("RECNUM").asLong();
            if (fileList_->eof() || fileList_->recordNumber() != entryRecord)
                fileList_->go(entryRecord);
            do {
                appendRecordImage(*fileList_, newList);
                fileList_->skip();
            } while (!fileList_->eof() && !isEntryType(*fileList_, EntryType::file));
        }
    } catch (...) {
        newList.close();   // the index is sortList's to close
        throw;
    }
}

void AreaDirectory::sortList(const std::string& fieldName)
{
    workingCopyMade_ = false;
    const std::string listPath = this->listPath();
    for (int attempt = 1;; ++attempt) {
        purge();
        const std::string indexPath = listDirectory_ + bbs::sortIndexOf(listName_);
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
        newList.lockFile();   // the new list's lock, from its rename until its index is rebuilt
        if (removeFile(indexPath) != 0) {
            newList.close();
            throw SystemError();
        }

        std::string refusal;
        bool reapplied = false;
        {
            SoleAccess list(listPath, SoleAccess::Lease::wanted);
            try {
                refusal = list.refusal();
                if (refusal.empty() && list.state() == SoleAccess::State::held && copiedFrom_ &&
                    list.snapshot() != *copiedFrom_) {
                    newList.close();
                    removeFile(rebuiltPath);
                    reapplied = reapplyIfChanged(list);
                } else if (refusal.empty()) {
                    if (list.state() == SoleAccess::State::held)
                        list.giveOwnerAndModeTo(rebuiltPath);
                    if (replaceFile(rebuiltPath, listPath) != 0)
                        throw SystemError();
                }
            } catch (const SystemError& failure) {
                refusal = failure.message();
            }
        }
        if (reapplied)
            continue;   // sorted again from the fresh copy
        if (refusal.empty()) {
            fileList_->close();
            if (removeFile(workingCopyPath()) != 0) {
                newList.close();
                throw SystemError();
            }
            try {
                rebuildIndexInPlace(listPath);
            } catch (...) {
                newList.close();
                throw;
            }
            newList.close();
            return;
        }
        newList.close();
        removeFile(rebuiltPath);
        if (prompt_.askRetry(listPath, refusal, attempt) == RetryPrompt::Answer::giveUp) {
            // The list keeps every listing; it is only left unsorted until the next run sorts it.
            fileList_->close();
            removeFile(workingCopyPath());
            return;
        }
    }
}

// The list is in place by now, whatever its index does: the message must say that the list is fine
// and its index is not.
void AreaDirectory::rebuildIndexInPlace(const std::string& listPath)
{
    try {
        rebuildIndexOf(listPath);
    } catch (const Error& failure) {
        throw ListIndexError(displayable(listPath) + " is in place, but its index (.CDX) could not be rebuilt to match it: " +
                    failure.message());
    }
}
