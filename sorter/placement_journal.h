#pragma once
// PlacementJournal: the intent records of a run's placements, in a small table beside the TIC list
// (".JNL"). A file moves only once its intent is on the disk; the area's list, which receives the
// listing, is put in place only at the end of the run. A run that dies in between leaves the journal,
// and the next run puts the listings of the files that did move into their lists (replay).
//
// Each intent is stored as one serialised text cut into chunks, one record per chunk ("I" for the
// first, "C" for the others). A run that dies while writing leaves at most a last intent that is
// incomplete; its file never moved (the move waits for makeDurable), and read() leaves it out.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class Database;

struct PlacementIntent {
    std::string fileName;           // the file's name in both directories (DOSNAME, trimmed)
    std::string sourceDirectory;    // the TIC directory (OS/2 path, ending in a backslash)
    std::string targetDirectory;    // the area's directory (likewise)
    std::string listName;           // the area's list (DIRFILE, FE000002.DBF)
    bool overwrite = false;         // the list held the name already when the listing was made
    bool newArea = false;           // the run that wrote it created the area (for the new-files report)
    bool replacesFile = false;      // an older file of that name in the target waits aside meanwhile
    std::uint64_t size = 0;         // of the file as it moves
    std::time_t modified = 0;       // likewise
    std::vector<std::string> listing;   // the TIC entry's record images, in order, deletion flag clear

    bool operator==(const PlacementIntent&) const = default;
};

class PlacementJournal {
public:
    // Nothing is written until the first add(). The path is an OS/2 path.
    explicit PlacementJournal(std::string path);
    ~PlacementJournal();
    PlacementJournal(const PlacementJournal&) = delete;
    PlacementJournal& operator=(const PlacementJournal&) = delete;

    const std::string& path() const { return path_; }

    // Appends an intent; it is on the disk once makeDurable() returns. Creates the journal first, or
    // opens the one there (kept by an earlier run for something still to be done).
    void add(const PlacementIntent& intent);
    // The new-files report: before a run appends its report it notes the report file's length, and once
    // the report is on the disk, that it was written; each note is on the disk when it returns. A dead
    // run's successor that finds a pending report not written cuts the file back to that length and
    // writes it again, so that a report is neither lost nor written twice.
    void notePendingReport(std::uint64_t offset);
    void noteReportWritten();
    struct ReportNote {
        bool pending = false;
        std::uint64_t offset = 0;
        bool written = false;
    };
    static ReportNote readReportNote(const std::string& path);

    // Waits until every intent added is on the disk (the journal's directory too, after its creation).
    // Throws SystemError or the table layer's errors.
    void makeDurable();
    // Closes and deletes the journal: every list it spoke for is in place. Throws SystemError when the
    // file cannot be deleted.
    void remove();

    // The complete intents of the journal at path, in the order they were added; none when there is no
    // such file. Throws the table layer's errors for a journal that cannot be read.
    static std::vector<PlacementIntent> read(const std::string& path);

private:
    void openOrCreate();
    void appendRecord(char kind, const std::string& text);

    std::string path_;
    std::unique_ptr<Database> table_;
    bool created_ = false;
    bool directorySynced_ = false;
};

// What replay makes of an intent, given what is on the disk now.
enum class ReplayVerdict {
    relist,       // the file is in the target directory as it moved, and not in the TIC directory
    neverMoved,   // the file is in the TIC directory and not in the target as it would have moved
    unclear,      // anything else: reported and left alone
};
struct FileFacts {
    std::uint64_t size;
    std::time_t modified;
};
ReplayVerdict judgeIntent(const PlacementIntent& intent, const FileFacts* atTarget, bool atSource);
