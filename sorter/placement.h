#pragma once
// Placement, the parts that act on one file: a TIC entry read as a value, its listing put into an
// area's list, and the file moved into (or back out of) the area's directory. The order of these steps
// and what is made durable between them is the sort run's.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Database;

// One entry of the TIC list: its file record and the continuation lines behind it.
struct TicEntry {
    long record = 0;                  // of its file record in the TIC list
    bool deleted = false;             // the file record's deletion mark as the walk found it
    std::string storedName;           // DOSNAME as stored (padded)
    std::string name;                 // DOSNAME, trimmed
    std::string description;          // DESCRIPTIO of the file record, trimmed
    std::vector<std::string> images;  // the records' images, deletion flag cleared
};

// Reads the entry whose file record is the current one; the list is left on that record.
TicEntry readTicEntry(Database& ticList);

// Where each name first stands in a list (DOSNAME trimmed, exact; deleted records count, as in a search
// from the top): one scan instead of one per listing put into a long list.
class ListNames {
public:
    explicit ListNames(Database& list) : list_(list) {}
    std::optional<long> find(const std::string& name);
    void appended(const std::string& name, long record);   // a new entry at the end
    void recordsMoved() { built_ = false; }                 // records were inserted: scan again

private:
    Database& list_;
    std::vector<std::pair<std::string, long>> sorted_;   // by name, then record: one scan's finds
    std::unordered_map<std::string, long> appended_;     // entries added since
    bool built_ = false;
};

// Puts a listing (record images of one entry) into a list of the same layout: over the entry whose
// DOSNAME, trimmed, equals `name` exactly, or at the end when there is none. An old entry's records are
// overwritten in place, further lines inserted right behind them, surplus old lines marked deleted.
// Returns true when an entry was overwritten.
bool putListing(Database& list, ListNames& names, const std::string& name, const std::vector<std::string>& images);
// True when the list holds these records, in this order, as one live entry; the download count, which
// the BBS raises, may differ.
bool holdsListing(Database& list, const std::string& name, const std::vector<std::string>& images);

// Where an older file of the same name waits while a new one takes its place: a hidden name beside it,
// which directory scans leave out.
std::string asidePath(const std::string& directory, const std::string& name);

// Moves a file, never over another: a rename, or across file systems a copy that gets the name only
// when it is complete and synced, after which the source is deleted. Returns 0, or the host's error
// number (EEXIST when `to` exists). sourceLeft: whether a copied source could not be deleted (names
// match ignoring case: after a rename, a file found under the source's name is another one).
int moveFile(const std::string& from, const std::string& to, bool& sourceLeft);
