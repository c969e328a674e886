#pragma once
// SortRun: one sort of the TIC area. open() finds the "DEFAULT" tick area and makes the TIC list's
// working copy; run() cleans the TIC area, sends every marked file to its area (creating areas listed
// in the filebone lists), puts the TIC list back and sorts every list that received files; close()
// releases the tables. Every step is reported on std::cout, the console stream.
//
// An Error that leaves open() or run() ends the run; what was done stays done. A failure while placing
// one file is reported as "ERROR: " + message and the walk goes on. close() also runs from the
// destructor, so an unwinding caller releases what the run holds.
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

    // The tick area named in a TIC entry's description (trimmed): the text after the first
    // "Undefined Tick Area: " (any case) that starts at position 45 or later; nothing when there is
    // none or the name is "FILEBONE".
    static std::optional<std::string> tickAreaOf(const std::string& description);

private:
    // The stages of run().
    void cleanTicArea();
    void placeMarkedFiles();
    void replaceTicList();
    void sortTouchedLists();

    // One marked entry of the TIC list (its type-1 record is current).
    void sendToArea(const std::string& tickArea);
    void placeFile();                          // placement.cpp
    // "Cannot copy to file: " when neither move nor copy works; false when a copied source is left.
    bool moveFile(const std::string& source, const std::string& destination);
    void restoreEntryMark(long entryRecord, bool deleted);
    void takeBack(AreaDirectory& target, const std::string& destination, const std::string& source,
                  long entryRecord, bool entryWasDeleted);
    void copyListing(Database& target, bool overwrite);
    void rememberTouchedArea(long tickAreaRecord);
    // A TIC entry that is not placed on purpose: the reason, and that the entry stays where it is.
    static void reportRefusal(const std::string& reason);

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
};
