// Placement of one file: the file moves from the TIC directory into its area's directory, and its
// listing from the TIC list's working copy into the area list's working copy.
#include <iostream>
#include <strings.h>

#include "data/file_helpers.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"
#include "sorter/sort_run.h"

void SortRun::placeFile()
{
    Database& ticList = ticArea_.fileList();
    const long entryRecord = ticList.recordNumber();
    const bool entryWasDeleted = ticList.isDeleted();
    AreaDirectory target(settings_, prompt_);
    bool moved = false;
    try {
        // This run holds the TIC list's working copy locked: resolving an area that shares the TIC list
        // (the tick area DEFAULT itself, say) would wait for that lock for ever.
        const std::string ticListName = bbs::listOf(ticArea_.listName());
        if (strcasecmp(trimmedField(tickAreas_, "DIRFILE").c_str(), ticListName.c_str()) == 0)
            throw Error("Cannot move a file into the TIC area's own list: " +
                        displayable(ticArea_.listDirectory() + ticListName));
        target.resolve(tickAreas_);
        if (const auto limit = placementLimits_.holding(target.directoryPath()))
            throw Error("Cannot move a file into " + displayable(target.directoryPath()) + ": it is, or lies inside, " +
                        displayable(*limit));
        const std::string fileName = trimmedField(ticList, "DOSNAME");
        std::cout << "  Moving: " << displayable(fileName) << " to " << displayable(target.directoryPath()) << std::endl;

        // Listings travel as raw record images, which only works between lists of one layout.
        if (target.fileList().recordWidth() != ticList.recordWidth())
            throw Error("File list layouts differ: " + displayable(target.workingCopyPath()) + " and " +
                        displayable(ticArea_.workingCopyPath()));
        // An area whose directory is the TIC directory itself: a copy onto itself followed by the
        // deletion of the source would destroy the file.
        const auto targetIdentity = directoryIdentity(target.directoryPath());
        if (strcasecmp(target.directoryPath().c_str(), ticArea_.directoryPath().c_str()) == 0 ||
            (targetIdentity && targetIdentity == directoryIdentity(ticArea_.directoryPath())))
            throw Error("Cannot move a file onto itself: " + displayable(target.directoryPath() + fileName));

        // The listing is made complete and durable in the target's ready list before the file moves:
        // wherever a failure or a crash stops the placement, the file is listed where it is.
        const Listing listing = listingAt(ticList, fileName);
        ticList.go(entryRecord);
        ticList.deleteRecord();
        const bool overwrite = target.placeListing(listing);
        target.makeReady();

        const std::string source = ticArea_.directoryPath() + bbs::fileNameOnDisk(fileName);
        const std::string destination = target.directoryPath() + bbs::fileNameOnDisk(fileName);
        // A source the copy left behind is still the file: the TIC list's purge deletes it then.
        if (moveFile(source, destination))
            ticArea_.fileMovedOut(entryRecord);
        moved = true;
        if (overwrite)
            std::cout << "  " << displayable(fileName) << " already exists - overwriting description." << std::endl;
        if (!target.putInPlace()) {
            takeBack(target, destination, source, entryRecord, entryWasDeleted);
            return;
        }
    } catch (const Error& failure) {
        if (!moved) {
            // The file is still in the TIC directory: so is its listing.
            target.discardWorkingCopy();
            restoreEntryMark(entryRecord, entryWasDeleted);
        } else {
            target.release();   // its lock would keep the BBS out of the list until the run ends
        }
        if (endsTheRun(failure))
            throw;   // reported once, where the run ends
        reportFailure(failure.message());
        return;
    }
    ++counts_.placed;
    rememberTouchedArea(tickAreas_.recordNumber());
    try {
        target.rebuildListIndex();
    } catch (const Error& failure) {
        // The file and its listing are in place; only the index lags until the area is sorted.
        std::cout << "ERROR: " << failure.message() << std::endl;
    }
}

bool SortRun::moveFile(const std::string& source, const std::string& destination)
{
    if (dosMove(source, destination) == 0)
        return true;
    if (dosCopy(source, destination) != 0)
        throw Error("Cannot copy to file: " + displayable(destination));
    // Only after a copy: once the move succeeded, a file still found under the source name (names
    // match ignoring case) would be another file.
    return fileAccess(source) == 0 && dosDelete(source) == 0;
}

void SortRun::restoreEntryMark(long entryRecord, bool deleted)
{
    Database& ticList = ticArea_.fileList();
    ticList.go(entryRecord);
    if (!deleted && ticList.isDeleted())
        ticList.recall();
}

// The target's list could not be replaced: the file goes back to the TIC directory, where its entry
// stays. When even that fails, the ready list keeps the listing and the next run puts it in place.
void SortRun::takeBack(AreaDirectory& target, const std::string& destination, const std::string& source,
                       long entryRecord, bool entryWasDeleted)
{
    ++counts_.failed;   // the placement failed either way
    try {
        moveFile(destination, source);
    } catch (const Error& failure) {
        std::cout << "ERROR: " << failure.message() << "; " << displayable(target.workingCopyPath())
                  << " keeps the listing for the next run." << std::endl;
        return;
    }
    dosDelete(target.workingCopyPath());   // it lists the file where it no longer is
    restoreEntryMark(entryRecord, entryWasDeleted);
    std::cout << "  Moved back: " << displayable(source) << " stays in the TIC area." << std::endl;
}

// The TIC entry whose type-1 record is current, as record images with the deletion flag cleared; the
// TIC list is left behind the entry.
Listing SortRun::listingAt(Database& ticList, const std::string& fileName)
{
    Listing listing{fileName, {}};
    do {
        std::string image(ticList.recordBuffer(), static_cast<std::size_t>(ticList.recordWidth()));
        image[0] = ' ';
        listing.records.push_back(std::move(image));
        ticList.skip();
    } while (!ticList.eof() && isEntryType(ticList, EntryType::continuation));
    return listing;
}
