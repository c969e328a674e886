// Recovery of what runs that died left beside the lists. A leftover is never put over its list (the BBS
// may have written to the list since): only the listings of placements that got as far as moving
// their file are placed again, into the list as it is now, as the placement would have done.
#include <iostream>
#include <strings.h>

#include "data/database.h"
#include "data/file_helpers.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"
#include "sorter/interrupted_lists.h"
#include "sorter/sort_run.h"

void SortRun::recoverInterruptedLists()
{
    const std::string ticListName = bbs::listOf(ticArea_.listName());
    for (const std::string& leftover : leftoversIn(settings_.homeDirectory)) {
        const std::string name = leftover.substr(leftover.find_last_of('\\') + 1);
        const std::string listPath = leftover.substr(0, leftover.size() - name.size()) + bbs::listOf(name);
        if (strcasecmp(leftover.c_str(), ticArea_.workingCopyPath().c_str()) == 0)
            continue;   // this run's own working copy of the TIC list
        try {
            // Another run may still be working on it (sorting its list); it then finishes it itself.
            if (!waitForLock(leftover, prompt_) || fileAccess(leftover) != 0)
                continue;
            if (fileAccess(listPath) != 0) {
                // Nothing newer to lose: the leftover is all there is of its list, unless it cannot be
                // read, when it must not become the list either.
                if (const auto reason = unreadableTableReason(leftover)) {
                    setAsideUnreadable(leftover, listPath, *reason);
                    continue;
                }
                if (replaceFile(leftover, listPath) != 0)
                    throw SystemError();
                std::cout << "RESTORED: " << displayable(listPath) << " from " << displayable(leftover) << std::endl;
                continue;
            }
            int placed = 0;
            if (strcasecmp(bbs::listOf(name).c_str(), ticListName.c_str()) != 0) {
                placed = placeInterruptedListings(bbs::listOf(name));
                if (placed < 0)
                    continue;   // the list could not be replaced: the leftover waits for the next run
            }
            dosDelete(leftover);
            if (placed > 0)
                std::cout << "RESTORED: " << displayable(listPath) << " from " << displayable(leftover) << std::endl;
            else
                std::cout << "DISCARDED: " << displayable(leftover) << ", as " << displayable(listPath)
                          << " lacks none of its listings."
                          << std::endl;
        } catch (const Error& failure) {
            std::cout << "ERROR: " << failure.message() << std::endl;
        }
    }
}

// The TIC entries for the areas whose list is listName that a dead run placed as far as moving their
// file (still in the TIC list, marked for the area, the file gone from the TIC directory and in the
// area's directory): their listings go into the list, and the entries are marked as placement marks
// them. The number placed; -1 when a list could not be replaced.
int SortRun::placeInterruptedListings(const std::string& listName)
{
    std::vector<long> records;
    for (tickAreas_.top(); !tickAreas_.eof(); tickAreas_.skip()) {
        if (strcasecmp(trimmedField(tickAreas_, "DIRFILE").c_str(), listName.c_str()) == 0)
            records.push_back(tickAreas_.recordNumber());
    }
    Database& ticList = ticArea_.fileList();
    int placedInAll = 0;
    for (const long record : records) {
        tickAreas_.go(record);
        const std::string tickArea = trimmedField(tickAreas_, "TICKAREA");
        AreaDirectory area(settings_, prompt_);
        area.resolve(tickAreas_);
        int placed = 0;
        try {
            for (ticList.top(); !ticList.eof(); ticList.skip()) {
                if (ticList.isDeleted() || !isEntryType(ticList, EntryType::file))
                    continue;
                const std::optional<std::string> marked = tickAreaOf(trimmedField(ticList, "DESCRIPTIO"));
                const std::string fileName = trimmedField(ticList, "DOSNAME");
                if (!marked || strcasecmp(marked->c_str(), tickArea.c_str()) != 0 || !bbs::isPlainFileName(fileName) ||
                    fileAccess(ticArea_.directoryPath() + fileName) == 0 ||
                    fileAccess(area.directoryPath() + fileName) != 0)
                    continue;
                const long entryRecord = ticList.recordNumber();
                area.placeListing(listingAt(ticList, fileName));
                ticList.go(entryRecord);
                ticList.deleteRecord();
                ticArea_.fileMovedOut(entryRecord);
                ++placed;
            }
        } catch (...) {
            area.discardWorkingCopy();
            throw;
        }
        if (placed == 0) {
            area.discardWorkingCopy();
            continue;
        }
        if (!area.closeWithRetry())
            return -1;
        placedInAll += placed;
    }
    return placedInAll;
}
