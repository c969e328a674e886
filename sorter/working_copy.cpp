#include "sorter/working_copy.h"

#include <iostream>

#include "data/file_helpers.h"
#include "data/index_rebuild.h"
#include "data/platform/stop_point.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"
#include "sorter/interrupted_lists.h"
#include "sorter/list_sort.h"
#include "sorter/retry_prompt.h"
#include "sorter/table_fields.h"
#include "sorter/table_lock_wait.h"

namespace {

// The directory number in a list name (FE000042.DBF: 42): a slot of its own for each list.
std::uint32_t listNumberOf(const std::string& listName)
{
    std::uint32_t number = 0;
    for (char c : listName.substr(2, 6))
        number = number * 10 + static_cast<std::uint32_t>(static_cast<unsigned char>(c) % 10);
    return number;
}

}  // namespace

WorkingCopy::WorkingCopy(const ResolvedArea& area, const std::string& homeDirectory, RetryPrompt& prompt)
    : area_(area), prompt_(prompt), workingName_(bbs::workingCopyOf(area.listName))
{
    const std::string listPath = area_.listPath();
    list_.setName(path());
    // Two runs must not both find no working copy and each make one (the second replacing the first
    // under the first's lock): the copy is one Quillon process's from its making to its end, keyed by
    // the list's number on the tick-area table, which is never replaced. Held that long, the slot leaves
    // no moment in which the copy lies unlocked for another run to copy over (lock order: lock_order.h).
    slot_ = std::make_unique<SlotLock>(bbs::tickAreaTable(homeDirectory) + ".DBF", listNumberOf(area_.listName));
    if (slot_->error() != 0)
        throw SystemError(slot_->error());
    waitForLockOf(listPath, [this] { return slot_->tryAgain(); }, prompt_);
    // A run that died left its working copy or ready list unlocked; a copy held here is somebody else's
    // (another program's, or this run's own), which the copy below must not replace.
    waitForLock(path(), prompt_);
    waitForLock(area_.listDirectory + bbs::readyListOf(area_.listName), prompt_);
    copyLiveList(listPath, path());
    try {
        list_.open();
        checkFileListFields(list_, listPath.c_str());
        lockTableWaiting(list_, prompt_);
        list_.top();
    } catch (...) {
        discard();
        throw;
    }
    names_ = std::make_unique<ListNames>(list_);
}

WorkingCopy::~WorkingCopy()
{
    if (ended_)
        return;
    try {
        discard();
    } catch (const Error& failure) {
        // Reached while an error unwinds: that one is reported by whoever catches it.
        std::cerr << failure.message() << std::endl;
    }
}

// Copies the list and remembers what it was, for the check before the copy replaces it. The copy is
// made under the list's lock when that is free at once (the BBS cannot change the list halfway through
// the copy then); when the BBS holds it, the copy is made all the same, and the check finds the change.
void WorkingCopy::copyLiveList(const std::string& listPath, const std::string& copyPath)
{
    std::optional<FileSnapshot> before;
    {
        const SoleAccess list(listPath, SoleAccess::Lease::notWanted);
        before = list.state() == SoleAccess::State::held ? list.snapshot() : snapshotOf(listPath);
        if (const unsigned long error = dosCopy(listPath, copyPath); error != 0)
            throw SystemError("Can't create temporary file for:\r\n" + displayable(listPath), static_cast<int>(error));
        if (list.state() == SoleAccess::State::held)
            list.outlastModificationTick();
    }
    copiedFrom_ = before;
    stopPoint("list-copied");
}

std::string WorkingCopy::path() const
{
    return area_.listDirectory + workingName_;
}

void WorkingCopy::discard()
{
    ended_ = true;
    list_.close();
    dosDelete(path());
    slot_.reset();
}

void WorkingCopy::keep()
{
    ended_ = true;
    list_.close();
    slot_.reset();
}

bool WorkingCopy::placeListing(const std::string& name, const std::vector<std::string>& images)
{
    const bool overwrite = putListing(list_, *names_, name, images);
    // The first placement read the whole list for its names; a run may hold hundreds of copies open
    // until its end, each idle but for its next listing.
    if (placed_.empty())
        list_.releaseBuffers();
    placed_.push_back({name, images});
    return overwrite;
}

bool WorkingCopy::deleteListedFile()
{
    const std::string name = trimmedField(list_, "DOSNAME");
    if (name.empty())
        return false;   // the path would name the directory itself
    const std::string path = area_.directoryPath + bbs::fileNameOnDisk(name);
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

void WorkingCopy::purge(const std::set<long>& filesToKeep)
{
    filesToKeep_ = filesToKeep;
    // One look at each record's type, in one scan of the stored records; then the records it found are
    // visited in order. An entry being removed takes the continuation lines behind it; any other type
    // ends that run.
    enum class Step { deleteFile, deleteRecord };
    std::vector<std::pair<long, Step>> steps;
    const std::size_t typeAt = entryTypeCodeOffset(list_);
    const auto width = static_cast<std::size_t>(list_.recordWidth());
    bool removingEntry = false;
    list_.forEachRecord([&](long record, const char* bytes) {
        const char type = bytes[typeAt];
        const bool deleted = bytes[0] == '*';
        if (type == static_cast<char>(EntryType::continuation)) {
            if (removingEntry && !deleted)
                steps.emplace_back(record, Step::deleteRecord);
            return;
        }
        removingEntry = false;
        if (type == static_cast<char>(EntryType::file) && deleted) {
            // A failed deletion is reported once; the entry still goes with its continuation lines.
            if (filesToKeep.count(record) == 0)
                steps.emplace_back(record, Step::deleteFile);
            removed_.emplace(bytes + 1, width - 1);
            removingEntry = true;
        } else if (type == static_cast<char>(EntryType::unlisted)) {
            steps.emplace_back(record, deleted ? Step::deleteFile : Step::deleteRecord);
            removingEntry = true;
        }
    });
    for (const auto& [record, step] : steps) {
        list_.go(record);
        if (step == Step::deleteFile)
            deleteListedFile();
        else
            list_.deleteRecord();
    }
}

void WorkingCopy::reapply(SoleAccess& live)
{
    live.dropLease();   // our own copy must not wait for our own lease
    const std::string listPath = area_.listPath();
    // Beside the working copy, under the name it does not have, so that a working copy is there all
    // the time for other runs to wait for.
    const std::string readyName = bbs::readyListOf(area_.listName);
    const std::string freshName = workingName_ == readyName ? bbs::workingCopyOf(area_.listName) : readyName;
    const std::string freshPath = area_.listDirectory + freshName;
    // The list is locked by us: nobody who honours its lock changes it during the copy.
    if (const unsigned long error = dosCopy(listPath, freshPath); error != 0)
        throw SystemError("Can't create temporary file for:\r\n" + displayable(listPath), static_cast<int>(error));
    copiedFrom_ = live.snapshot();
    const std::string stalePath = path();
    list_.close();
    dosDelete(stalePath);
    workingName_ = freshName;
    list_.setName(freshPath);
    list_.open();
    list_.lockFile();   // a file of our own: nobody else holds it
    names_ = std::make_unique<ListNames>(list_);
    std::cout << "  " << displayable(listPath) << " changed since it was copied: this run's changes are made again on it."
              << std::endl;

    // The entries the purge took out before are marked again where they still stand unchanged; their
    // files stay (placement moved them out, or cleaning found none; a file there now is another one).
    std::set<long> keep;
    if (!removed_.empty()) {
        for (list_.top(); !list_.eof(); list_.skip()) {
            if (list_.isDeleted() || !isEntryType(list_, EntryType::file))
                continue;
            const std::string image(list_.recordBuffer() + 1, static_cast<std::size_t>(list_.recordWidth() - 1));
            if (removed_.count(image) != 0) {
                keep.insert(list_.recordNumber());
                list_.deleteRecord();
            }
        }
    }
    const std::vector<Placed> placed = std::move(placed_);
    placed_.clear();
    for (const Placed& listing : placed)
        placeListing(listing.name, listing.images);
    purge(keep);
}

std::string WorkingCopy::replaceWhileAlone(const std::string& replacement, const std::function<void()>& dropReplacement,
                                           bool& reapplied)
{
    const std::string listPath = area_.listPath();
    reapplied = false;
    SoleAccess live(listPath, SoleAccess::Lease::wanted);
    try {
        const std::string refusal = live.refusal();
        if (!refusal.empty())
            return refusal;
        if (live.state() == SoleAccess::State::held && copiedFrom_ && live.snapshot() != *copiedFrom_) {
            dropReplacement();
            reapply(live);
            reapplied = true;
            return {};
        }
        // A list replaced from root's cron must stay the BBS's to write.
        if (live.state() == SoleAccess::State::held)
            live.giveOwnerAndModeTo(replacement);
        replaceFileOrThrow(replacement, listPath);
        return {};
    } catch (const SystemError& failure) {
        return failure.message();
    }
}

bool WorkingCopy::putInPlaceSorted()
{
    const std::string listPath = area_.listPath();
    // Rebuilt beside the list and renamed over it when complete: the list is never missing, and a
    // run that dies meanwhile leaves it as it was.
    const std::string rebuiltPath = area_.listDirectory + bbs::rebuiltListOf(area_.listName);
    for (int attempt = 1;; ++attempt) {
        Database rebuilt(rebuiltPath);
        rebuilt.copyStructure(list_);
        rebuilt.create();
        writeSortedList(list_, rebuilt);
        rebuilt.sync();
        rebuilt.lockFile();   // the new list's lock, from its rename until its index is rebuilt

        bool reapplied = false;
        const std::string refusal = replaceWhileAlone(rebuiltPath, [&] {
            rebuilt.close();
            removeFile(rebuiltPath);
        }, reapplied);
        if (reapplied)
            continue;   // sorted again from the fresh copy
        if (refusal.empty()) {
            ended_ = true;
            list_.close();
            dosDelete(path());
            rebuildIndex();
            rebuilt.close();
            slot_.reset();   // the next run copies the list only once its index matches it
            return true;
        }
        rebuilt.close();
        removeFile(rebuiltPath);
        if (prompt_.askRetry(listPath, refusal, attempt) == RetryPrompt::Answer::giveUp)
            return false;
    }
}

bool WorkingCopy::putInPlaceAsIs()
{
    const std::string listPath = area_.listPath();
    for (int attempt = 1;; ++attempt) {
        list_.pack();
        list_.sync();   // on the disk before the rename makes it the list
        bool reapplied = false;
        const std::string refusal = replaceWhileAlone(path(), [] {}, reapplied);
        if (reapplied)
            continue;
        if (refusal.empty()) {
            ended_ = true;   // it is the list now, locked until its index matches it
            try {
                rebuildIndex();
            } catch (...) {
                list_.close();
                throw;
            }
            list_.close();
            slot_.reset();
            return true;
        }
        if (prompt_.askRetry(listPath, refusal, attempt) == RetryPrompt::Answer::giveUp)
            return false;
    }
}

// The list is in place by now, whatever its index does: the message must say that the list is fine
// and its index is not.
void WorkingCopy::rebuildIndex()
{
    const std::string listPath = area_.listPath();
    try {
        rebuildIndexOf(listPath);
    } catch (const Error& failure) {
        throw ListIndexError(displayable(listPath) + " is in place, but its index (.CDX) could not be rebuilt to match it: " +
                    failure.message());
    }
}
