#pragma once
// New areas: a tick area the BBS does not carry yet, described in a filebone list, gets a directory
// number (HIGHDIR), an empty file list, a directory beside the TIC directory, a file-area record and a
// tick-area record, each on the disk before the next step relies on it.
#include <optional>
#include <string>

#include "sorter/protected_directories.h"
#include "sorter/resolved_area.h"
#include "sorter/sorter_settings.h"

class Database;
class RetryPrompt;

// Why a new area of this name must not be made, or nothing: a name that is not a plain directory name,
// one longer than TICKAREA, a directory path longer than DIRPATH, a directory that is or lies inside one
// of `limits` (or is the BBS home, or inside the TIC directory), or one another area uses already.
std::optional<std::string> refusalOfNewArea(Database& tickAreas, const SorterSettings& settings,
                                            const ResolvedArea& ticArea, const ProtectedDirectories& limits,
                                            const std::string& name);

// The description of the area in filebone.na, else filebone.no, in the TIC directory. Writes
// "  Checking <list> for <name>" for each list it opens, and ends the line.
std::optional<std::string> lookUpFilebone(const std::string& ticDirectory, const std::string& name);

struct NewArea {
    std::optional<long> tickAreaRecord;   // the new record of the tick-area table; none when refused
    std::string refusal;                  // why not, when refused
    bool registered = false;              // false when the sysop added the tick area meanwhile
};

// Creates the area (its directory first: one that cannot be made is a refusal). ticArea: the TIC area, whose disk and directory the new one shares; ticListName:
// the TIC list's name (its record in the file area is the new record's model). Writes "*NEW AREA*  ",
// the "  Creating: " lines. Throws when the directory cannot be created, and the table layer's errors.
// The BBS's tables are edited in place, each under its whole-table lock (waited for, bounded, through
// `prompt`: LockWaitAbandoned when given up), one at a time.
NewArea createArea(Database& tickAreas, const SorterSettings& settings, const ResolvedArea& ticArea,
                   const std::string& name, const std::string& description, RetryPrompt& prompt);
