#pragma once
// AreaDirectory: one BBS directory resolved from a tick-area record, with its file list open as a
// private working copy ("$$$") that this process holds locked until it is closed.
//
// Lifecycle: made → resolve() (working copy open, locked, on its first record) → the owner edits the
// working copy → closeWithRetry() puts it in place, sortList() rebuilds the list from it, or
// discardWorkingCopy() drops it. The object may then be resolved again for another record. The
// destructor does not close the table: the owner ends the working copy first.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "data/database.h"
#include "data/platform/sole_access.h"
#include "errors/error.h"
#include "sorter/directory_listing.h"
#include "sorter/list_changes.h"
#include "sorter/sorter_settings.h"

class RetryPrompt;

// A list is in place, but its production index (.CDX) could not be rebuilt to match it.
class ListIndexError : public Error {
public:
    using Error::Error;
};

class AreaDirectory {
public:
    AreaDirectory(const SorterSettings& settings, RetryPrompt& prompt);

    // Resolves the current record of the open tick-area table: its disk is looked up in the disk table,
    // the directory path built and the working copy made. Fails with the disk name followed by
    // ": diskname not found in _DNAMES.DBF", "Can't create temporary file for:\r\n" + the list's path,
    // a DIRFILE that names no file list, or the table layer's errors.
    void resolve(Database& tickAreas);
    // Closes the working copy and deletes it when this resolution made it; the list stays as it was.
    void discardWorkingCopy();
    // Closes a working copy that is still open, giving up its lock; the file stays where it is. For
    // owners unwinding from an error: a lock left behind would make this process wait on itself later.
    void release() { fileList_->close(); }

    // List maintenance (file_list_maintenance.cpp).
    void purge();
    bool deleteListedFile();     // true when the file existed and could not be deleted
    // Purges the working copy and renames it over the list in one step, asking the prompt to retry while
    // that fails. The list is never missing meanwhile. False when the prompt gave up: the list is as it
    // was and the working copy stays on disk.
    //
    // Every replacement of a list (here, putInPlace, sortList) is made only when nobody else has the
    // list (SoleAccess: its whole-table lock, and a write lease where the system grants leases); "locked
    // by another process" or "in use by another process" goes to the prompt like a failed rename. When
    // the list changed since its copy was made, this run's changes (ListChanges) are made again on a
    // fresh copy of it, which is then put in place instead. The new list keeps the old one's owner,
    // group and mode, and stays locked until its index (.CDX) is rebuilt.
    bool closeWithRetry();
    // The two halves of closeWithRetry for a placement, which moves its file in between: makeReady
    // purges the working copy, makes it durable and renames it to the ready name (".NEW"; the lock
    // stays), so that a run dying after the move leaves the finished list for the next run to put in
    // place; putInPlace renames it over the list (with the retry) and closes it, leaving the rename to
    // be made durable by the list's sort at the end of the run. makeReady throws SystemError when the
    // rename fails.
    // closeWithRetry and sortList rebuild the list's production index (.CDX), when it has one, once
    // the list is in place; a failure there throws Error saying that the list itself is in place.
    void makeReady();
    bool putInPlace();
    // After a placement has put the list in place: its production index (.CDX, when there is one)
    // is rebuilt from the list's records, so the BBS finds the new entry before the run's final sort.
    // The list is then closed, which lets the BBS lock it again.
    void rebuildListIndex();
    // Places a listing into the working copy, over the entry of the same name (exact case) or at the
    // end, and keeps it among this run's changes. True when it replaced an entry.
    bool placeListing(const Listing& listing);
    void sortList(const std::string& fieldName);

    // Placement moved the record's file out of the directory: the purge leaves alone whatever file it
    // finds under that name now, also one moved back after a failure.
    void fileMovedOut(long record) { filesToKeep_.insert(record); }

    // Automatic cleaning (auto_clean.cpp): reconcile the working copy with the directory's files.
    void autoClean();

    Database& fileList() { return *fileList_; }
    const std::string& diskName() const { return diskName_; }
    const std::string& listName() const { return listName_; }      // the working copy's name once made
                                                                   // (".$$$", ".NEW" once ready)
    const std::string& directoryPath() const { return directoryPath_; }
    const std::string& listDirectory() const { return listDirectory_; }
    const std::string& areasDirectory() const { return areasDirectory_; }
    const std::string& fileArea() const { return fileArea_; }
    char driveLetter() const { return driveLetter_; }
    bool onLine() const { return onLine_; }
    bool cdRom() const { return cdRom_; }
    short diskNumber() const { return diskNumber_; }
    std::string workingCopyPath() const { return listDirectory_ + listName_; }

private:
    void prepareWorkingCopy();
    std::string listPath() const;   // the list the working copy replaces
    bool replaceWithRetry(int (*replace)(const std::string& from, const std::string& to));
    void rebuildIndexInPlace(const std::string& listPath);   // rebuildIndexOf, failing in the list's words
    // The list at hand is held (SoleAccess): when it changed since the copy, this run's changes are made
    // on a fresh copy of it, which becomes the working copy. False when it had not changed.
    bool reapplyIfChanged(SoleAccess& list);
    void copyLiveList(const std::string& listPath, const std::string& copyPath);
    void copyListingInto(const Listing& listing, bool overwrite);
    void forgetRemovedEntries();
    void buildSortIndex(Database& index);
    void rebuildList(Database& newList, Database& index);
    void checkSize(const std::string& name);
    void checkDate(const std::string& name);
    void addUnlistedFiles();

    const SorterSettings& settings_;
    RetryPrompt& prompt_;
    std::unique_ptr<Database> fileList_ = std::make_unique<Database>();
    std::string areasDirectory_;
    std::string fileArea_;
    std::string tickArea_;
    std::string diskName_;
    std::string listName_;
    std::string directoryPath_;
    char driveLetter_ = ' ';
    // Read from the disk table though nothing is decided by them: a disk table must carry all five fields.
    bool onLine_ = false;
    bool cdRom_ = false;
    short diskNumber_ = 0;
    std::string listDirectory_;
    bool workingCopyMade_ = false;
    std::optional<FileSnapshot> copiedFrom_;   // the list as it was when the working copy was made
    ListChanges changes_;                      // this run's changes to the working copy
    DirectoryListing listing_;
    // Deleted records whose file the purge must leave alone. Cleaning marks those it found no file for,
    // but name matching can miss a file that is there (an entry NOTES for the file NOTES, a second entry
    // for one file). Placement marks those whose file it moved out: a file still found under that name
    // (names match ignoring case) is another one. Record numbers hold until the next pack.
    std::set<long> filesToKeep_;
};
