#pragma once
// The layout of a BBS file list and the entry-type codes of its records.
//
// A file entry is one type-1 record followed by the type-2 records that continue its description; a
// record of any other code travels with the entry above it. Only the second stored character of
// ENTRYTYPE is looked at, so " 1" and "11" are both file entries.
#include <cstddef>

class Database;

enum class EntryType : char {
    header = '0',        // stays on top when the list is sorted
    file = '1',          // first record of an entry
    continuation = '2',  // continues the description of the entry above
    unlisted = '4',      // a file without an entry, added by cleaning and dropped by every purge
};

// The entry type of the current record: the second stored character of ENTRYTYPE.
// REQUIRES: the table is open and has ENTRYTYPE of width 2.
char entryTypeCode(Database& list);
// Where the entry type's code (the second character of ENTRYTYPE) lies in a record of the list.
std::size_t entryTypeCodeOffset(Database& list);
inline bool isEntryType(Database& list, EntryType type) { return entryTypeCode(list) == static_cast<char>(type); }

// Adds the file-list fields (ENTRYTYPE N 2, DOSNAME C 12, SIZE N 4, DATE D 8, DESCRIPTIO C 76,
// DLCOUNT N 3) to the table's pending definitions, ready for create().
void addFileListFields(Database& list);

// Listings travel between lists as raw record images: the source's current record (deletion flag
// included) is written over the target's current one. REQUIRES: both have the file-list layout.
void copyRecordImage(Database& source, Database& target);

// SIZE holds four digits: kilobytes, rounded up.
constexpr long largestListedSize = 9999;
long kilobytesOf(unsigned long long bytes);
