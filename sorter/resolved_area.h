#pragma once
// ResolvedArea: the BBS directory that one tick-area record names, as a plain value: its disk, the
// directory's full path and the file list's names. Nothing is opened or locked by having one.
#include <string>

#include "data/database.h"

struct ResolvedArea {
    long tickAreaRecord = 0;     // the record of the tick-area table it was resolved from
    std::string tickArea;        // TICKAREA, trimmed
    std::string diskName;        // DISKNAME, trimmed
    char driveLetter = ' ';      // the first character of the disk's DRIVELETTE
    std::string directoryPath;   // "X:" + DIRPATH (or DIRPATH alone for a blank letter), ending in '\'
    std::string listName;        // DIRFILE, trimmed: FE000002.DBF
    std::string listDirectory;   // home + "DIRFILES\\" + the eighth character of the list name + "\\"

    std::string listPath() const { return listDirectory + listName; }
};

// Resolves the current record of the open tick-area table: its disk is looked up in the disk table
// below the home directory. Fails with the disk name followed by ": diskname not found in _DNAMES.DBF",
// a DIRFILE that is not a list name, a disk table without the fields it must carry (table_fields.h), or
// the table layer's errors. The disk table is closed again.
ResolvedArea resolveArea(Database& tickAreas, const std::string& homeDirectory);
