#include "sorter/sort_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string_view>
#include <strings.h>

#include "data/file_helpers.h"
#include "data/platform/open_files.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/auto_clean.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"
#include "sorter/interrupted_lists.h"
#include "sorter/new_area.h"
#include "sorter/new_files.h"
#include "sorter/directory_listing.h"
#include "sorter/table_fields.h"
#include "sorter/table_lock_wait.h"

namespace {

constexpr std::string_view tickAreaMarker = "Undefined Tick Area: ";
constexpr std::size_t firstMarkerPosition = 45;
// Files a working copy holds open (the table, its index, its list's slot lock), and those kept for
// everything else.
constexpr long filesPerWorkingCopy = 3;
constexpr long filesForTheRest = 64;

bool sameText(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string directoryOf(const std::string& path)
{
    return path.substr(0, path.find_last_of("\\/") + 1);
}

}  // namespace

SortRun::SortRun(const SorterSettings& settings, RetryPrompt& prompt) : settings_(settings), prompt_(prompt) {}

SortRun::~SortRun()
{
    try {
        close();
    } catch (const Error& failure) {
        // Reached while an earlier error unwinds the run: that one is reported by the caller, this one
        // goes on the transcript rather than ending the program.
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
    // A run may touch hundreds of areas, each holding its working copy open.
    openAreaLimit_ = static_cast<std::size_t>(std::max(4L, (raiseOpenFileLimit() - filesForTheRest) / filesPerWorkingCopy));
    tickAreas_.setName(bbs::tickAreaTable(settings_.homeDirectory));
    tickAreas_.open();
    checkTickAreaFields(tickAreas_);
    placementLimits_ = ProtectedDirectories::tablesAndProgram(settings_.homeDirectory);
    tickAreas_.top();
    if (tickAreas_.locate("TICKAREA", "DEFAULT", CaseCompare::ignoreCase))
        throw Error("Cannot sort TICs, no \"DEFAULT\" TIC area.");
    ticArea_ = resolveArea(tickAreas_, settings_.homeDirectory);
    ticCopy_ = std::make_unique<WorkingCopy>(ticArea_, settings_.homeDirectory, prompt_);
    // Under the TIC list's working copy (the first lock of lock_order.h), before any other list is read:
    // what a dead run left unfinished.
    recoverInterruptedLists();
}

void SortRun::run()
{
    bool walking = false;
    try {
        std::cout << std::endl;
        replayJournal();
        cleanTicArea();
        walking = true;
        journalPlannedMoves();
        placeMarkedFiles();
        walking = false;
        putAreasInPlace();
        if (!reported_.empty() && journal_)
            writeReport(*journal_, reported_, {});
        counts_.left = countMarkedEntries();
        leftCounted_ = true;
        replaceTicList();
    } catch (const Error&) {
        if (walking) {
            // The files moved so far are listed where they are, and the TIC list stops listing them,
            // before the error ends the run; should that fail as well, the journal keeps their listings
            // for the next run.
            try {
                putAreasInPlace();
                counts_.left = countMarkedEntries();
                leftCounted_ = true;
                replaceTicList();
            } catch (const Error& failure) {
                std::cout << "ERROR: " << failure.message() << std::endl;
            }
        }
        if (!leftCounted_) {
            try {
                counts_.left = countMarkedEntries();
            } catch (const Error&) {
                // The TIC list cannot be read back: the count stays at what it knows, and the error
                // that ended the run is the one reported.
            }
        }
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
    if (!ticCopy_ || !ticCopy_->isOpen())
        return 0;   // the run ended before the TIC list was opened
    Database& ticList = ticCopy_->list();
    int marked = 0;
    for (ticList.top(); !ticList.eof(); ticList.skip())
        if (isEntryType(ticList, EntryType::file) && !ticList.isDeleted() &&
            tickAreaOf(trimmedField(ticList, "DESCRIPTIO")))
            ++marked;
    return marked;
}

void SortRun::close()
{
    areas_.clear();   // working copies not put in place are discarded
    plannedIntents_.clear();
    resolvedAreas_.clear();
    targetChecks_.clear();
    filesMovedOut_.clear();
    journal_.reset();
    keepJournal_ = false;
    ticCopy_.reset();
    tickAreas_.close();
}

PlacementIntent SortRun::intentFor(const TicEntry& entry, const ResolvedArea& target, const FoundFile& file) const
{
    PlacementIntent intent;
    intent.fileName = entry.name;
    intent.sourceDirectory = ticArea_.directoryPath;
    intent.targetDirectory = target.directoryPath;
    intent.listName = target.listName;
    intent.size = file.size;
    intent.modified = file.modified;
    intent.listing = entry.images;
    intent.newArea = newAreaRecords_.count(target.tickAreaRecord) != 0;
    return intent;
}

std::string SortRun::journalPath() const
{
    return ticArea_.listDirectory + bbs::journalOf(ticArea_.listName);
}

void SortRun::reportFailure(const std::string& message)
{
    ++counts_.failed;
    std::cout << "ERROR: " << message << std::endl;
}

void SortRun::reportRefusal(const std::string& reason)
{
    ++counts_.refused;
    std::cout << "  REFUSED: " << reason << "; the entry stays in the TIC area." << std::endl;
}

// A run that died before its lists were in place left the intents of the files it moved: each file
// that is where its intent says it went is listed there (unless it is already), the others are left.
void SortRun::replayJournal()
{
    const std::vector<PlacementIntent> intents = PlacementJournal::read(journalPath());
    std::map<std::string, std::unique_ptr<WorkingCopy>> copies;
    std::vector<std::string> asides;
    // The files it completes, for the report: by list, in the order the dead run placed them.
    std::vector<ReportedArea> reported;
    std::map<std::string, std::size_t> reportedArea;   // by list name in upper case
    std::set<std::string> reportedFiles;               // list + name: an intent may be there twice
    for (const PlacementIntent& intent : intents) {
        const std::string target = intent.targetDirectory + bbs::fileNameOnDisk(intent.fileName);
        const std::optional<FoundFile> there = fileStatus(target);
        const FileFacts facts{there ? there->size : 0, there ? there->modified : 0};
        const bool atSource = fileAccess(intent.sourceDirectory + bbs::fileNameOnDisk(intent.fileName)) == 0;
        const ReplayVerdict verdict = judgeIntent(intent, there ? &facts : nullptr, atSource);
        const std::string aside = asidePath(intent.targetDirectory, bbs::fileNameOnDisk(intent.fileName));
        if (verdict == ReplayVerdict::neverMoved) {
            // An older file set aside for it goes back where it was.
            if (intent.replacesFile && fileAccess(aside) == 0 && fileAccess(target) != 0)
                renameFile(aside, target);
            continue;
        }
        if (verdict == ReplayVerdict::unclear || !bbs::isFileListName(intent.listName) ||
            !bbs::isPlainFileName(intent.fileName)) {
            std::cout << "NOT REPLAYED: " << displayable(target) << " is not as a dead run's journal left it; left as it is."
                      << std::endl;
            continue;
        }
        std::unique_ptr<WorkingCopy>& copy = copies[upperCase(intent.listName)];
        if (!copy) {
            ResolvedArea area;
            area.listName = intent.listName;
            area.listDirectory = bbs::listDirectory(settings_.homeDirectory, intent.listName);
            area.directoryPath = intent.targetDirectory;
            copy = std::make_unique<WorkingCopy>(area, settings_.homeDirectory, prompt_);
        }
        if (copy->list().recordWidth() != static_cast<int>(intent.listing.front().size()))
            throw Error("File list layouts differ: " + displayable(copy->path()) + " and " + displayable(journalPath()));
        if (!holdsListing(copy->list(), intent.fileName, intent.listing)) {
            copy->placeListing(intent.fileName, intent.listing);
            std::cout << "REPLAYED: " << displayable(target) << " listed in " << displayable(copy->area().listPath()) << std::endl;
        }
        if (intent.replacesFile)
            asides.push_back(aside);
        const std::string listKey = upperCase(intent.listName);
        if (!reportPath_.empty() && reportedFiles.insert(listKey + "\\" + intent.fileName).second) {
            auto [slot, added] = reportedArea.emplace(listKey, reported.size());
            if (added) {
                ReportedArea area;
                area.tickArea = tickAreaOfList(intent.listName);
                area.description = areaDescription(settings_, intent.listName);
                reported.push_back(std::move(area));
            }
            reported[slot->second].isNew = reported[slot->second].isNew || intent.newArea;
            reported[slot->second].files.push_back(
                reportedFile(copy->list(), intent.fileName, intent.size, intent.listing));
        }
    }
    bool allInPlace = true;
    for (auto& [name, copy] : copies) {
        if (!copy->putInPlaceSorted()) {
            allInPlace = false;
            copy->discard();
        }
    }
    if (!allInPlace)
        throw Error("The lists a dead run left unfinished could not be put in place; " + journalPath() +
                    " keeps them for the next run.");
    for (const std::string& aside : asides)
        dropAside(aside);
    PlacementJournal journal(journalPath());
    if (!reported.empty())
        writeReport(journal, reported, PlacementJournal::readReportNote(journalPath()));
    if (!keepJournal_)
        journal.remove();
}

std::string SortRun::tickAreaOfList(const std::string& listName)
{
    const long at = tickAreas_.recordNumber();
    std::string name;
    for (tickAreas_.top(); !tickAreas_.eof(); tickAreas_.skip()) {
        if (!tickAreas_.isDeleted() && strcasecmp(trimmedField(tickAreas_, "DIRFILE").c_str(), listName.c_str()) == 0) {
            name = trimmedField(tickAreas_, "TICKAREA");
            break;
        }
    }
    tickAreas_.go(at);
    return name;
}

void SortRun::writeReport(PlacementJournal& journal, const std::vector<ReportedArea>& reported,
                          const PlacementJournal::ReportNote& note)
{
    if (reportPath_.empty() || note.written)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    const std::chrono::year_month_day today{std::chrono::year{local.tm_year + 1900},
                                            std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                            std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    const std::string text = newFilesReport(today, reported);
    if (text.empty())
        return;
    if (note.pending) {
        cutReportTo(reportPath_, note.offset);   // a dead run's report, perhaps unfinished, goes
    } else {
        journal.notePendingReport(reportLength(reportPath_));
    }
    appendToReport(reportPath_, text);
    journal.noteReportWritten();
}

void SortRun::dropAside(const std::string& aside)
{
    // One that cannot go now goes when the journal, kept for it, is replayed.
    if (const unsigned long error = dosDelete(aside); error != 0 && error != ENOENT)
        keepJournal_ = true;
}

void SortRun::cleanTicArea()
{
    autoClean(*ticCopy_, settings_.newAreaFileArea, filesMovedOut_);
}

// The intents of every file whose area is known already go to the disk together, with one sync: a
// sync per file would cost more than the moves themselves. New areas, and anything that changes
// meanwhile, get their intent when the walk reaches them.
void SortRun::journalPlannedMoves()
{
    Database& ticList = ticCopy_->list();
    journal_ = std::make_unique<PlacementJournal>(journalPath());
    for (ticList.top(); !ticList.eof(); ticList.skip()) {
        if (!isEntryType(ticList, EntryType::file))
            continue;
        const TicEntry entry = readTicEntry(ticList);
        const std::optional<std::string> tickArea = tickAreaOf(entry.description);
        if (!tickArea || !bbs::isPlainFileName(entry.name))
            continue;
        tickAreas_.top();
        if (tickAreas_.locate("TICKAREA", *tickArea, CaseCompare::ignoreCase) ||
            sameText(trimmedField(tickAreas_, "DIRFILE"), ticArea_.listName))
            continue;
        const std::optional<FoundFile> file = fileStatus(ticArea_.directoryPath + bbs::fileNameOnDisk(entry.name));
        if (!file)
            continue;
        try {
            PlacementIntent intent = intentFor(entry, resolved(tickAreas_.recordNumber()), *file);
            journal_->add(intent);
            plannedIntents_.emplace(entry.record, std::move(intent));
        } catch (const Error&) {
            // The walk meets the same failure and reports it there.
        }
    }
    journal_->makeDurable();
}

void SortRun::placeMarkedFiles()
{
    Database& ticList = ticCopy_->list();
    for (ticList.top(); !ticList.eof(); ticList.skip()) {
        if (!isEntryType(ticList, EntryType::file))
            continue;
        const TicEntry entry = readTicEntry(ticList);
        const std::optional<std::string> tickArea = tickAreaOf(entry.description);
        if (!tickArea) {
            std::cout << "  SKIPPING: " << displayable(entry.storedName) << std::endl;
            continue;
        }
        if (stopRequested_ && stopRequested_()) {
            std::cout << "STOPPED: the files not yet sorted stay in the TIC area." << std::endl;
            stopped_ = true;
            break;
        }
        std::cout << displayable(entry.storedName) << " - " << displayable(*tickArea) << std::endl;
        // DOSNAME is glued onto directory paths: a name that would reach outside its directory is
        // not moved anywhere.
        if (!bbs::isPlainFileName(entry.name))
            reportRefusal("\"" + displayable(entry.name) + "\" is not a plain file name");
        else if (isNotRegularFile(ticArea_.directoryPath + bbs::fileNameOnDisk(entry.name)))
            // A symlink would carry what it points at (anywhere) into the area, a FIFO would block the
            // copy for ever, and a directory is no file of a list.
            reportRefusal(displayable(entry.name) + " is not a regular file");
        else
            sendToArea(entry, *tickArea);
        ticList.go(entry.record);
    }
}

void SortRun::sendToArea(const TicEntry& entry, const std::string& tickArea)
{
    try {
        if (findTickArea(tickArea)) {
            placeFile(entry);
            return;
        }
        // A name no filebone list describes stays in the TIC area as it would anyway: only an area that
        // would be created can be refused.
        const std::optional<std::string> description = lookUpFilebone(ticArea_.directoryPath, tickArea);
        if (!description)
            return;
        if (const auto refusal = refusalOfNewArea(tickAreas_, settings_, ticArea_, placementLimits_, tickArea)) {
            reportRefusal(*refusal);
            return;
        }
        const NewArea area = createArea(tickAreas_, settings_, ticArea_, tickArea, *description, prompt_);
        if (!area.tickAreaRecord) {
            reportRefusal(area.refusal);
            return;
        }
        if (area.registered) {
            ++counts_.newAreas;
            newAreaRecords_.insert(*area.tickAreaRecord);
        }
        tickAreas_.go(*area.tickAreaRecord);
        placeFile(entry);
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

const ResolvedArea& SortRun::resolved(long tickAreaRecord)
{
    auto found = resolvedAreas_.find(tickAreaRecord);
    if (found == resolvedAreas_.end())
        found = resolvedAreas_.emplace(tickAreaRecord, resolveArea(tickAreas_, settings_.homeDirectory)).first;
    return found->second;
}

SortRun::Area& SortRun::areaFor(const ResolvedArea& target)
{
    for (Area& area : areas_)
        if (area.copy && sameText(area.copy->area().listName, target.listName))
            return area;
    // Out of open files: the earliest areas are put in place now rather than the run failing.
    const auto open = std::count_if(areas_.begin(), areas_.end(), [](const Area& a) { return a.copy != nullptr; });
    if (static_cast<std::size_t>(open) >= openAreaLimit_) {
        for (Area& area : areas_) {
            if (area.copy) {
                putInPlace(area);
                break;
            }
        }
    }
    Area area;
    area.copy = std::make_unique<WorkingCopy>(target, settings_.homeDirectory, prompt_);
    areas_.push_back(std::move(area));
    return areas_.back();
}

void SortRun::placeFile(const TicEntry& entry)
{
    Database& ticList = ticCopy_->list();
    try {
        // This run holds the TIC list's working copy locked: an area that shares the TIC list (the tick
        // area DEFAULT itself, say) would wait for that lock for ever.
        if (sameText(trimmedField(tickAreas_, "DIRFILE"), ticArea_.listName))
            throw Error("Cannot move a file into the TIC area's own list: " + displayable(ticArea_.listPath()));
        const ResolvedArea target = resolved(tickAreas_.recordNumber());
        const TargetCheck& check = targetCheck(target.directoryPath);
        if (check.limit)
            throw Error("Cannot move a file into " + displayable(target.directoryPath) + ": it is, or lies inside, " +
                        displayable(*check.limit));
        Area& area = areaFor(target);
        std::cout << "  Moving: " << displayable(entry.name) << " to " << displayable(target.directoryPath) << std::endl;
        Database& list = area.copy->list();
        // Listings travel as raw record images, which only works between lists of one layout.
        if (list.recordWidth() != ticList.recordWidth())
            throw Error("File list layouts differ: " + displayable(area.copy->path()) + " and " + displayable(ticCopy_->path()));
        // An area whose directory is the TIC directory itself: the move would be onto the file itself.
        if (check.isTicDirectory)
            throw Error("Cannot move a file onto itself: " + displayable(target.directoryPath + entry.name));

        const std::string source = ticArea_.directoryPath + bbs::fileNameOnDisk(entry.name);
        const std::string destination = target.directoryPath + bbs::fileNameOnDisk(entry.name);
        const std::optional<FoundFile> file = fileStatus(source);
        if (!file)
            throw Error("Cannot copy to file: " + displayable(destination));
        PlacementIntent intent = intentFor(entry, target, *file);
        // The intent is on the disk before the file moves.
        const auto planned = plannedIntents_.find(entry.record);
        if (planned == plannedIntents_.end() || !(planned->second == intent)) {
            journal_->add(intent);
            journal_->makeDurable();
        }

        // The file moves never over another: an older file of that name waits aside until the list is
        // in place, and the intent says so before it is moved.
        const std::string aside = asidePath(target.directoryPath, bbs::fileNameOnDisk(entry.name));
        bool sourceLeft = false;
        int error = moveFile(source, destination, sourceLeft);
        if (error == EEXIST) {
            intent.replacesFile = true;
            journal_->add(intent);
            journal_->makeDurable();
            if (renameFile(destination, aside) != 0)
                throw Error("Cannot copy to file: " + displayable(destination));
            error = moveFile(source, destination, sourceLeft);
            if (error != 0)
                renameFile(aside, destination);
        }
        if (error != 0)
            throw Error("Cannot copy to file: " + displayable(destination));
        bool overwrite = false;
        try {
            overwrite = area.copy->placeListing(entry.name, entry.images);
        } catch (const Error&) {
            // Not listed where it went: it goes back where it is listed.
            bool left = false;
            if (moveFile(destination, source, left) == 0 && intent.replacesFile)
                renameFile(aside, destination);
            throw;
        }
        // A source a copy left behind is still the file: the TIC list's purge deletes it then.
        if (!sourceLeft)
            filesMovedOut_.insert(entry.record);
        area.files.push_back({entry, source, destination, intent.replacesFile, intent.size});
        ticList.go(entry.record);
        ticList.deleteRecord();
        ++counts_.placed;
        if (overwrite)
            std::cout << "  " << displayable(entry.name) << " already exists - overwriting description." << std::endl;
    } catch (const Error& failure) {
        if (endsTheRun(failure))
            throw;   // reported once, where the run ends
        reportFailure(failure.message());
    }
}

const SortRun::TargetCheck& SortRun::targetCheck(const std::string& directoryPath)
{
    auto found = targetChecks_.find(directoryPath);
    if (found == targetChecks_.end()) {
        TargetCheck check;
        check.limit = placementLimits_.holding(directoryPath);
        const auto identity = directoryIdentity(directoryPath);
        check.isTicDirectory = sameText(directoryPath, ticArea_.directoryPath) ||
                               (identity && identity == directoryIdentity(ticArea_.directoryPath));
        found = targetChecks_.emplace(directoryPath, std::move(check)).first;
    }
    return found->second;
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

void SortRun::putAreasInPlace()
{
    // The moves are on the disk before any list names them where they went.
    std::set<std::string> directories{ticArea_.directoryPath};
    for (const Area& area : areas_)
        if (area.copy && !area.files.empty())
            directories.insert(area.copy->area().directoryPath);
    for (const std::string& directory : directories)
        syncDirectoryOrThrow(directory);
    for (Area& area : areas_)
        if (area.copy)
            putInPlace(area);
}

// The area's list, purged and sorted, replaces the list once; giving up moves its files back.
void SortRun::putInPlace(Area& area)
{
    std::unique_ptr<WorkingCopy> copy = std::move(area.copy);
    if (area.files.empty())
        return;   // nothing arrived: the copy goes unused
    std::cout << "Sorting: " << displayable(copy->path()) << std::endl;
    copy->purge();
    ReportedArea reported;
    if (!reportPath_.empty()) {
        reported.tickArea = copy->area().tickArea;
        reported.description = areaDescription(settings_, copy->area().listName);
        reported.isNew = newAreaRecords_.count(copy->area().tickAreaRecord) != 0;
        for (const PlacedFile& file : area.files)
            reported.files.push_back(reportedFile(copy->list(), file.entry.name, file.size, file.entry.images));
    }
    bool inPlace = false;
    try {
        inPlace = copy->putInPlaceSorted();
    } catch (const ListIndexError& failure) {
        // Only the index failed: the list, with its files, is in place; the other areas still are put
        // in place.
        for (const PlacedFile& file : area.files)
            if (file.replacedOlder)
                dropAside(asidePath(directoryOf(file.destination), bbs::fileNameOnDisk(file.entry.name)));
        std::cout << "ERROR: " << failure.message() << std::endl;
        return;
    } catch (const Error& failure) {
        // One area's damaged list: its files stay where they are, listed in the journal for the next
        // run, and the other areas are still put in place.
        if (endsTheRun(failure))
            throw;
        keepJournal_ = true;
        std::cout << "ERROR: " << failure.message() << std::endl;
        return;
    }
    if (!inPlace) {
        moveBack(area);
        return;
    }
    if (!reportPath_.empty())
        reported_.push_back(std::move(reported));
    for (const PlacedFile& file : area.files)
        if (file.replacedOlder)
            dropAside(asidePath(directoryOf(file.destination), bbs::fileNameOnDisk(file.entry.name)));
}

// The list could not be replaced: every file of this run goes back to the TIC directory, where its
// entry stays, and an older file it replaced comes back.
void SortRun::moveBack(Area& area)
{
    Database& ticList = ticCopy_->list();
    for (auto file = area.files.rbegin(); file != area.files.rend(); ++file) {
        // The placement failed either way: back in the TIC area, or left unlisted in the area.
        --counts_.placed;
        ++counts_.failed;
        // Never over a file of that name that has arrived in the TIC directory since.
        bool sourceLeft = false;
        if (moveFile(file->destination, file->source, sourceLeft) != 0) {
            std::cout << "ERROR: Cannot move " << displayable(file->destination) << " back to " << displayable(file->source)
                      << "; it stays where it is, unlisted." << std::endl;
            continue;
        }
        const std::string aside = asidePath(directoryOf(file->destination), bbs::fileNameOnDisk(file->entry.name));
        if (file->replacedOlder)
            renameFile(aside, file->destination);
        filesMovedOut_.erase(file->entry.record);
        ticList.go(file->entry.record);
        if (!file->entry.deleted && ticList.isDeleted())
            ticList.recall();
        std::cout << "  Moved back: " << displayable(file->source) << " stays in the TIC area." << std::endl;
    }
    area.files.clear();
}

void SortRun::replaceTicList()
{
    ticCopy_->purge(filesMovedOut_);
    bool inPlace = false;
    try {
        inPlace = ticCopy_->putInPlaceAsIs();
    } catch (const ListIndexError& failure) {
        // The list is in place; only its index lags behind.
        std::cout << "ERROR: " << failure.message() << std::endl;
        inPlace = true;
    }
    if (!inPlace) {
        // Its working copy stays beside the unchanged list; the journal keeps what it must.
        ticCopy_->keep();
        return;
    }
    if (journal_ && !keepJournal_)
        journal_->remove();
}

void SortRun::recoverInterruptedLists()
{
    const std::string ticListName = ticArea_.listName;
    for (const std::string& leftover : leftoversIn(settings_.homeDirectory)) {
        const std::string name = leftover.substr(leftover.find_last_of('\\') + 1);
        const std::string listPath = leftover.substr(0, leftover.size() - name.size()) + bbs::listOf(name);
        if (strcasecmp(leftover.c_str(), ticCopy_->path().c_str()) == 0)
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
                replaceFileOrThrow(leftover, listPath);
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
    Database& ticList = ticCopy_->list();
    int placedInAll = 0;
    for (const long record : records) {
        tickAreas_.go(record);
        const std::string tickArea = trimmedField(tickAreas_, "TICKAREA");
        WorkingCopy copy(resolveArea(tickAreas_, settings_.homeDirectory), settings_.homeDirectory, prompt_);
        int placed = 0;
        for (ticList.top(); !ticList.eof(); ticList.skip()) {
            if (ticList.isDeleted() || !isEntryType(ticList, EntryType::file))
                continue;
            const TicEntry entry = readTicEntry(ticList);
            const std::optional<std::string> marked = tickAreaOf(entry.description);
            if (!marked || strcasecmp(marked->c_str(), tickArea.c_str()) != 0 || !bbs::isPlainFileName(entry.name) ||
                fileAccess(ticArea_.directoryPath + bbs::fileNameOnDisk(entry.name)) == 0 ||
                fileAccess(copy.area().directoryPath + bbs::fileNameOnDisk(entry.name)) != 0)
                continue;
            copy.placeListing(entry.name, entry.images);
            ticList.go(entry.record);
            ticList.deleteRecord();
            filesMovedOut_.insert(entry.record);
            ++placed;
        }
        if (placed == 0) {
            copy.discard();
            continue;
        }
        copy.purge();
        if (!copy.putInPlaceSorted())
            return -1;
        placedInAll += placed;
    }
    return placedInAll;
}
