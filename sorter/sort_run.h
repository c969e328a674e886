#pragma once
// SortRun: one sort of the TIC area. open() finds the "DEFAULT" tick area and makes the TIC list's
// working copy; run() finishes what a dead run's journal holds, cleans the TIC area, sends every marked
// file to its area (creating areas listed in the filebone lists), then puts every touched area's list in
// place once, sorted, and the TIC list last; close() releases the tables. Every step is reported on
// std::cout, the console stream.
//
// Each touched area's working copy is made once, when its first file is placed, and stays open and
// locked until the end of the walk; a file's listing goes into it right after the file moved. Before a
// file moves, its intent is on the disk in the placement journal beside the TIC list, so that a run that
// dies before the lists are in place leaves nothing unlisted: the next run replays the journal.
//
// An Error that leaves open() or run() ends the run; the lists of the files moved so far are put in
// place first. A failure while placing one file is reported as "ERROR: " + message and the walk goes on.
// close() also runs from the destructor, so an unwinding caller releases what the run holds.
//
// The last line of every run(), also of one that an error ends, counts what it did:
//   Summary: <P> placed, <N> new areas, <R> refused, <E> failed, <W> left in the TIC area, <S> s
// (W: the marked entries still in the TIC list at the end; S: the run's duration, one decimal).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/database.h"
#include "report/new_files_report.h"
#include "sorter/placement.h"
#include "sorter/placement_journal.h"
#include "sorter/protected_directories.h"
#include "sorter/resolved_area.h"
#include "sorter/sorter_settings.h"
#include "sorter/working_copy.h"

class RetryPrompt;

class SortRun {
public:
    // Both must outlive the run.
    SortRun(const SorterSettings& settings, RetryPrompt& prompt);
    ~SortRun();
    SortRun(const SortRun&) = delete;
    SortRun& operator=(const SortRun&) = delete;

    void open();
    void run();
    void close();

    // Asked before each marked entry of the walk: when it answers true the walk ends there, and the
    // run finishes as it would after the last file (lists put in place, TIC list put back).
    void setStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }
    // The new-files report (report/new_files_report.h) is appended to this file (a host path) once the
    // lists of a run that placed files are in place, and by the run that completes a dead run's
    // placements from its journal; the journal records that it was written. Empty: no report.
    void setReport(std::string hostPath) { reportPath_ = std::move(hostPath); }
    // Whether the stop check ended the walk early.
    bool stopped() const { return stopped_; }

    // The tick area named in a TIC entry's description (trimmed): the text after the first
    // "Undefined Tick Area: " (any case) that starts at position 45 or later; nothing when there is
    // none or the name is "FILEBONE".
    static std::optional<std::string> tickAreaOf(const std::string& description);

private:
    // What the summary line counts.
    struct Counts {
        int placed = 0;
        int newAreas = 0;
        int refused = 0;
        int failed = 0;
        int left = 0;   // marked entries in the TIC list when it is put back
    };
    void writeSummary();
    int countMarkedEntries();

    // A file this run moved into an area, as far as giving the area up must undo it.
    struct PlacedFile {
        TicEntry entry;
        std::string source, destination;
        bool replacedOlder;   // an older file of that name waits aside until the list is in place
        std::uint64_t size;   // of the file as it moved
    };
    // A touched area: its working copy and the files it received, in walk order.
    struct Area {
        std::unique_ptr<WorkingCopy> copy;
        std::vector<PlacedFile> files;
    };

    void replayJournal();
    void cleanTicArea();
    void journalPlannedMoves();
    void placeMarkedFiles();
    void sendToArea(const TicEntry& entry, const std::string& tickArea);
    // Finds the tick area (reading the table again under its lock when this run has not seen it) and
    // leaves the table on its record.
    bool findTickArea(const std::string& tickArea);
    // Leftovers of runs that died (".NEW", ".$$$" beside the lists): never put over their list; only
    // the listings of placements that got as far as moving their file are placed again, into the list
    // as it is now.
    void recoverInterruptedLists();
    int placeInterruptedListings(const std::string& listName);
    void placeFile(const TicEntry& entry);   // the tick-area table is on the area's record
    // The tick-area record resolved once per run (the table is on that record the first time).
    const ResolvedArea& resolved(long tickAreaRecord);
    Area& areaFor(const ResolvedArea& target);
    void putAreasInPlace();
    void putInPlace(Area& area);
    void moveBack(Area& area);
    void replaceTicList();
    std::string journalPath() const;
    // The intent of moving the entry's file (as it is now) into the target.
    PlacementIntent intentFor(const TicEntry& entry, const ResolvedArea& target, const FoundFile& file) const;
    void dropAside(const std::string& aside);
    // A TIC entry that is not placed on purpose: the reason, and that the entry stays where it is.
    void reportRefusal(const std::string& reason);
    void reportFailure(const std::string& message);   // "ERROR: " + message for one entry
    // A failure that every further placement would meet too: the disk of the lists (DIRFILES, where the
    // TIC list is edited as well) is full, read-only or failing. It ends the run at the next safe point,
    // reported once, instead of once per file.
    static bool endsTheRun(const Error& failure);
    // Appends the report of `reported` unless `note` (what the journal said before) says it was written,
    // cutting away first what a dead run appended after the length it noted; notes it in the journal.
    void writeReport(PlacementJournal& journal, const std::vector<ReportedArea>& reported,
                     const PlacementJournal::ReportNote& note);
    // TICKAREA of the tick-area record that names the list; the table's position is kept.
    std::string tickAreaOfList(const std::string& listName);

    SorterSettings settings_;
    RetryPrompt& prompt_;
    Database tickAreas_;
    ResolvedArea ticArea_;
    std::unique_ptr<WorkingCopy> ticCopy_;
    std::unique_ptr<PlacementJournal> journal_;
    std::map<long, PlacementIntent> plannedIntents_;   // by TIC record: already on the disk
    std::map<long, ResolvedArea> resolvedAreas_;        // by tick-area record
    std::set<long> filesMovedOut_;                      // TIC records whose file this run moved out
    std::vector<Area> areas_;                           // touched areas, in the order of their first file
    // Where no placement may move a file, whatever an area record says: found as the run opens.
    ProtectedDirectories placementLimits_;
    // What placement checks of a target directory, looked at once per directory and run rather than
    // for every file moved there.
    struct TargetCheck {
        std::optional<std::string> limit;   // the protected directory it is, or lies inside
        bool isTicDirectory = false;        // the TIC directory itself, under another spelling
    };
    const TargetCheck& targetCheck(const std::string& directoryPath);
    std::map<std::string, TargetCheck> targetChecks_;  // by directory path
    std::size_t openAreaLimit_ = 0;                     // working copies held open at most
    bool keepJournal_ = false;                          // something it speaks for is not done yet
    std::function<bool()> stopRequested_;
    bool stopped_ = false;
    Counts counts_;
    bool leftCounted_ = false;
    std::chrono::steady_clock::time_point started_;
    std::string reportPath_;
    std::vector<ReportedArea> reported_;                // areas whose lists are in place, in walk order
    std::set<long> newAreaRecords_;                     // tick-area records this run created
};
