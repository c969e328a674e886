#pragma once
// SortRun: one sort of the TIC area. open() finds the "DEFAULT" tick area and makes the TIC list's
// working copy; run() cleans the TIC area, sends every marked file to its area (creating areas listed
// in the filebone lists), puts the TIC list back and sorts every list that received files; close()
// releases the tables. Every step is reported on std::cout, the console stream.
//
// An Error that leaves open() or run() ends the run; what was done stays done. A failure while placing
// one file is reported as "ERROR: " + message and the walk goes on. close() also runs from the
// destructor, so an unwinding caller releases what the run holds.
//
// The last line of every run(), also of one that an error ends, counts what it did:
//   Summary: <P> placed, <N> new areas, <R> refused, <E> failed, <W> left in the TIC area, <S> s
// (W: the marked entries still in the TIC list at the end; S: the run's duration, one decimal).
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/database.h"
#include "sorter/area_directory.h"
#include "sorter/protected_directories.h"
#include "sorter/sorter_settings.h"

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
    // run finishes as it would after the last file (TIC list put back, lists sorted).
    void setStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }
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
    void countLeftEntries();   // counts_.left, once, when the TIC list can still be read

    // Lists whose replacement a dead run left unfinished (recovery.cpp); under the TIC list's working
    // copy, before anything else reads the lists.
    void recoverInterruptedLists();
    int placeInterruptedListings(const std::string& listName);

    // The stages of run().
    void cleanTicArea();
    void placeMarkedFiles();
    void replaceTicList();
    // An error is ending the walk: the TIC list is put in place without the entries placed so far.
    void recordPlacementsBeforeEnding();
    void sortTouchedLists();

    // One marked entry of the TIC list (its type-1 record is current).
    void sendToArea(const std::string& tickArea);
    // Positions the tick-area table on the area's record; false when there is none, even counting the
    // records appended since the table was opened.
    bool findTickArea(const std::string& tickArea);
    void placeFile();                          // placement.cpp
    // "Cannot copy to file: " when neither move nor copy works; false when a copied source is left.
    bool moveFile(const std::string& source, const std::string& destination);
    void restoreEntryMark(long entryRecord, bool deleted);
    void takeBack(AreaDirectory& target, const std::string& destination, const std::string& source,
                  long entryRecord, bool entryWasDeleted);
    static Listing listingAt(Database& ticList, const std::string& fileName);
    void rememberTouchedArea(long tickAreaRecord);
    // A failure that every further placement would meet too: the disk of the lists (DIRFILES, where the
    // TIC list is edited as well) is full, read-only or failing. It ends the run at the next safe point,
    // reported once, instead of once per file.
    static bool endsTheRun(const Error& failure);
    // A TIC entry that is not placed on purpose: the reason, and that the entry stays where it is.
    void reportRefusal(const std::string& reason);
    void reportFailure(const std::string& message);   // "ERROR: " + message for one entry

    // New areas (new_area.cpp).
    std::optional<std::string> refusalOfNewArea(const std::string& name);
    // The tick area or file-area record whose directory `directory` already is, in the words of a message.
    std::optional<std::string> areaUsingDirectory(const std::string& directory);
    std::optional<std::string> lookUpFilebone(const std::string& name);
    bool createArea(const std::string& name, const std::string& description);
    std::optional<std::string> createFileList();

    SorterSettings settings_;
    RetryPrompt& prompt_;
    Database tickAreas_;
    AreaDirectory ticArea_;
    std::vector<long> touchedAreas_;   // tick-area record numbers, in the order of their first file
    // Where no placement may move a file, whatever an area record says: found as the run opens.
    ProtectedDirectories placementLimits_;
    std::function<bool()> stopRequested_;
    bool stopped_ = false;
    Counts counts_;
    bool leftCounted_ = false;
    std::chrono::steady_clock::time_point started_;
};
