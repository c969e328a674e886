#include "sorter/sort_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <strings.h>

#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"
#include "sorter/table_fields.h"
#include "sorter/table_lock_wait.h"

namespace {

constexpr std::string_view tickAreaMarker = "Undefined Tick Area: ";
constexpr std::size_t firstMarkerPosition = 45;

}  // namespace

SortRun::SortRun(const SorterSettings& settings, RetryPrompt& prompt)
    : settings_(settings), prompt_(prompt), ticArea_(settings_, prompt)
{
}

SortRun::~SortRun()
{
    try {
        close();
    } catch (const Error& failure) {
        // Reached while an earlier error unwinds the run; the caller reports that one. A close reports
        // only its own failure, never the error being unwound again (nor an earlier failure of the same
        // table): this is a second, separate loss, so it goes on the transcript rather than nowhere.
        std::cout << "ERROR: " << failure.message() << std::endl;
    }
}

std::optional<std::string> SortRun::tickAreaOf(const std::string& description)
{
    for (std::size_t at = firstMarkerPosition; at + tickAreaMarker.size() <= description.size(); ++at) {
        if (strncasecmp(description.c_str() + at, tickAreaMarker.data(), tickAreaMarker.size()) != 0)
            continue;
        std::string name = description.substr(at + tickAreaMarker.size());
        if (name == "FILEBONE")
            return std::nullopt;
        return name;
    }
    return std::nullopt;
}

void SortRun::open()
{
    started_ = std::chrono::steady_clock::now();
    counts_ = {};
    leftCounted_ = false;
    stopped_ = false;
    tickAreas_.setName(bbs::tickAreaTable(settings_.homeDirectory));
    tickAreas_.open();
    checkTickAreaFields(tickAreas_);
    touchedAreas_.clear();
    placementLimits_ = ProtectedDirectories::tablesAndProgram(settings_.homeDirectory);
    tickAreas_.top();
    if (tickAreas_.locate("TICKAREA", "DEFAULT", CaseCompare::ignoreCase))
        throw Error("Cannot sort TICs, no \"DEFAULT\" TIC area.");
    ticArea_.resolve(tickAreas_);
    // Under the TIC list's working copy (the first lock of lock_order.h), before any other list is read:
    // what a dead run left unfinished.
    recoverInterruptedLists();
}

void SortRun::run()
{
    try {
        std::cout << std::endl;
        cleanTicArea();
        try {
            placeMarkedFiles();
        } catch (const Error&) {
            // The files placed so far are listed in their areas' lists, which are in place: the TIC
            // list must stop listing them before the error ends the run, or the next run reports them
            // missing. What is left is counted first, while the TIC list is open.
            countLeftEntries();
            recordPlacementsBeforeEnding();
            throw;
        }
        counts_.left = countMarkedEntries();
        leftCounted_ = true;
        replaceTicList();
        sortTouchedLists();
    } catch (const Error&) {
        countLeftEntries();
        writeSummary();
        throw;
    }
    writeSummary();
}

void SortRun::writeSummary()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.1f", seconds);
    std::cout << "Summary: " << counts_.placed << " placed, " << counts_.newAreas << " new areas, "
              << counts_.refused << " refused, " << counts_.failed << " failed, " << counts_.left
              << " left in the TIC area, " << duration << " s" << std::endl;
}

int SortRun::countMarkedEntries()
{
    Database& ticList = ticArea_.fileList();
    if (!ticList.isValid())
        return 0;   // the run ended before the TIC list was opened
    int marked = 0;
    for (ticList.top(); !ticList.eof(); ticList.skip())
        if (isEntryType(ticList, EntryType::file) && !ticList.isDeleted() &&
            tickAreaOf(trimmedField(ticList, "DESCRIPTIO")))
            ++marked;
    return marked;
}

void SortRun::countLeftEntries()
{
    if (leftCounted_)
        return;
    try {
        counts_.left = countMarkedEntries();
        leftCounted_ = true;
    } catch (const Error&) {
        // The TIC list cannot be read back: the count stays at what it knows, and the error that
        // ended the run is the one reported.
    }
}

void SortRun::recordPlacementsBeforeEnding()
{
    try {
        replaceTicList();
    } catch (const Error& failure) {
        // A failure of its own, reported here: the error that ends the run is reported by the caller.
        std::cout << "ERROR: " << failure.message() << std::endl;
    }
}


void SortRun::close()
{
    ticArea_.release();
    tickAreas_.close();
    touchedAreas_.clear();
}

void SortRun::cleanTicArea()
{
    ticArea_.autoClean();
}

void SortRun::placeMarkedFiles()
{
    Database& ticList = ticArea_.fileList();
    for (ticList.top(); !ticList.eof(); ticList.skip()) {
        if (!isEntryType(ticList, EntryType::file))
            continue;
        const long entryRecord = ticList.recordNumber();
        const std::string storedName = ticList.field("DOSNAME").text();
        const std::optional<std::string> tickArea = tickAreaOf(trimmedField(ticList, "DESCRIPTIO"));
        if (!tickArea) {
            std::cout << "  SKIPPING: " << displayable(storedName) << std::endl;
            continue;
        }
        if (stopRequested_ && stopRequested_()) {
            std::cout << "STOPPED: the files not yet sorted stay in the TIC area." << std::endl;
            stopped_ = true;
            break;
        }
        std::cout << displayable(storedName) << " - " << displayable(*tickArea) << std::endl;
        // DOSNAME is glued onto directory paths: a name that would reach outside its directory is
        // not moved anywhere.
        const std::string fileName = trimmedField(ticList, "DOSNAME");
        if (!bbs::isPlainFileName(fileName))
            reportRefusal("\"" + displayable(fileName) + "\" is not a plain file name");
        else if (isNotRegularFile(ticArea_.directoryPath() + bbs::fileNameOnDisk(fileName)))
            // A symlink would carry what it points at (anywhere) into the area, a FIFO would block the
            // copy for ever, and a directory is no file of a list.
            reportRefusal(displayable(fileName) + " is not a regular file");
        else
            sendToArea(*tickArea);
        // Placement leaves the TIC list behind the entry; the walk goes on right after its first record.
        ticList.go(entryRecord);
    }
}

void SortRun::sendToArea(const std::string& tickArea)
{
    try {
        if (findTickArea(tickArea)) {
            placeFile();
            return;
        }
        // A name no filebone list describes stays in the TIC area as it would anyway: only an area that
        // would be created can be refused.
        const std::optional<std::string> description = lookUpFilebone(tickArea);
        if (!description)
            return;
        if (const auto refusal = refusalOfNewArea(tickArea)) {
            reportRefusal(*refusal);
            return;
        }
        if (createArea(tickArea, *description))
            placeFile();
    } catch (const LockWaitAbandoned& failure) {
        // A table the BBS kept locked too long: this entry waits in the TIC area for the next run.
        reportFailure(failure.message());
    }
}

bool SortRun::findTickArea(const std::string& tickArea)
{
    tickAreas_.top();
    if (!tickAreas_.locate("TICKAREA", tickArea, CaseCompare::ignoreCase))
        return true;
    // Not among the records this run has seen: the sysop may have added it meanwhile. The lock makes the
    // table read its record count again (lock order: a BBS table, nothing else held but working copies).
    lockTableWaiting(tickAreas_, prompt_);
    tickAreas_.top();
    const bool found = !tickAreas_.locate("TICKAREA", tickArea, CaseCompare::ignoreCase);
    const long record = tickAreas_.recordNumber();
    tickAreas_.unlockFile();
    if (found)
        tickAreas_.go(record);
    return found;
}

void SortRun::reportFailure(const std::string& message)
{
    ++counts_.failed;
    std::cout << "ERROR: " << message << std::endl;
}

bool SortRun::endsTheRun(const Error& failure)
{
    const auto* system = dynamic_cast<const SystemError*>(&failure);
    if (system == nullptr)
        return false;
    switch (system->errorNumber()) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EIO:
        return true;
    default:
        return false;
    }
}

void SortRun::reportRefusal(const std::string& reason)
{
    ++counts_.refused;
    std::cout << "  REFUSED: " << reason << "; the entry stays in the TIC area." << std::endl;
}

void SortRun::rememberTouchedArea(long tickAreaRecord)
{
    if (std::find(touchedAreas_.begin(), touchedAreas_.end(), tickAreaRecord) == touchedAreas_.end())
        touchedAreas_.push_back(tickAreaRecord);
}

void SortRun::replaceTicList()
{
    try {
        ticArea_.closeWithRetry();
    } catch (const ListIndexError& failure) {
        // The list is in place; only its index lags behind, and the areas' lists still want sorting.
        std::cout << "ERROR: " << failure.message() << std::endl;
    }
}

void SortRun::sortTouchedLists()
{
    AreaDirectory area(settings_, prompt_);
    for (const long tickAreaRecord : touchedAreas_) {
        tickAreas_.go(tickAreaRecord);
        try {
            area.resolve(tickAreas_);
            std::cout << "Sorting: " << displayable(area.workingCopyPath()) << std::endl;
            area.sortList("DOSNAME");
        } catch (const Error& failure) {
            // One area's damaged list or index: its list stays as placement left it, in place and
            // complete, and the other areas are still sorted.
            area.release();
            if (endsTheRun(failure))
                throw;
            std::cout << "ERROR: " << failure.message() << std::endl;
        } catch (...) {
            area.release();
            throw;
        }
    }
}
