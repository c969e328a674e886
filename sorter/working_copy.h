#pragma once
// WorkingCopy: the private copy (".$$$") of one area's file list that a run edits, open and held
// locked (the FoxPro whole-table lock) from the moment it is made until it is put in place or
// discarded. The list's slot lock is held for as long, so that two Quillon processes never both have
// one, not even for the moment between a copy's making and its lock (lock order: lock_order.h).
//
// It remembers what it was copied from and what this run changed in it (the listings placed, the
// entries the purge took out): when the list turns out to have changed since the copy (the BBS wrote
// to it and let go), the same changes are made again on a fresh copy of the list as it is now, so that
// neither the BBS's edit nor the run's is lost. The list is replaced only while nobody else has it
// (sole_access.h), keeping its owner and mode; the new list stays locked until its index is rebuilt.
//
// It ends in exactly one way: put in place (sorted, or as it is), kept on the disk (a replacement that
// was given up), or discarded: the destructor discards a copy that none of the others ended, so an
// error unwinding past it leaves neither a lock nor a stale copy behind.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/platform/slot_lock.h"
#include "data/platform/sole_access.h"
#include "errors/error.h"
#include "sorter/placement.h"
#include "sorter/resolved_area.h"

class RetryPrompt;

// A list is in place, but its production index (.CDX) could not be rebuilt to match it.
class ListIndexError : public Error {
public:
    using Error::Error;
};

class WorkingCopy {
public:
    // Waits (bounded, reported) for the list's slot and for a working copy or ready list that another
    // run holds, copies the list and opens the copy, locked, on its first record. homeDirectory: the
    // BBS home (the slot lock lives on its tick-area table). Fails with "Can't create temporary file
    // for:\r\n" + the list's path, a list without the fields of a file list (table_fields.h),
    // LockWaitAbandoned, SystemError, or the table layer's errors.
    WorkingCopy(const ResolvedArea& area, const std::string& homeDirectory, RetryPrompt& prompt);
    ~WorkingCopy();
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    const ResolvedArea& area() const { return area_; }
    Database& list() { return list_; }
    std::string path() const;                 // the working copy (".$$$", or ".NEW" after a fresh copy)
    bool isOpen() const { return list_.isValid(); }

    // Puts a listing into the copy (putListing) and remembers it, to be placed again on a fresh copy.
    // True when it overwrote an entry of that name.
    bool placeListing(const std::string& name, const std::vector<std::string>& images);

    // Marks for removal, without packing: every entry whose file record is marked deleted and every
    // type-4 entry, each with the continuation lines behind it; the files of marked entries are deleted
    // from the directory ("Unable to delete file: " + path when that fails; a name that would reach
    // outside the directory is left alone with a line saying so), except those of the records in
    // filesToKeep (files that moved out: one found under that name now is another).
    void purge(const std::set<long>& filesToKeep = {});

    // Writes the live records sorted by name beside the list (".TMP"), makes that durable and puts it
    // in place of the list, asking `prompt` to retry while that cannot be done; the working copy is then
    // deleted. False when the prompt gave up: the list is as it was, the working copy stays open.
    // Throws Error when the list's production index (.CDX) cannot be rebuilt once the list is in place.
    bool putInPlaceSorted();
    // The same with the working copy itself, packed, in its own order (the TIC list). Giving up leaves
    // the working copy open.
    bool putInPlaceAsIs();
    // Closes the working copy and leaves it on the disk (a replacement given up for good).
    void keep();
    // Closes the working copy and deletes it; the list stays as it was.
    void discard();

private:
    void copyLiveList(const std::string& listPath, const std::string& copyPath);
    // Replaces the list by `replacement` while nobody else has it; when the list changed since it was
    // copied, drops the replacement and makes this run's changes again on a fresh copy (reapplied).
    // The refusal, or empty.
    std::string replaceWhileAlone(const std::string& replacement, const std::function<void()>& dropReplacement,
                                  bool& reapplied);
    // The list changed since it was copied: copy it again and make this run's changes on the copy.
    void reapply(SoleAccess& live);
    bool deleteListedFile();
    void rebuildIndex();

    ResolvedArea area_;
    RetryPrompt& prompt_;
    std::unique_ptr<SlotLock> slot_;       // this list's slot, held until the copy ends
    Database list_;
    std::string workingName_;
    std::unique_ptr<ListNames> names_;
    std::optional<FileSnapshot> copiedFrom_;
    struct Placed {
        std::string name;
        std::vector<std::string> images;
    };
    std::vector<Placed> placed_;           // in order
    std::set<std::string> removed_;        // file records the purge took out (images, flag cleared)
    std::set<long> filesToKeep_;           // the last purge's
    bool ended_ = false;
};
