#pragma once
// Every name of a BBS file that the sorter builds, in one place. Paths stay in OS/2 form (backslashes,
// optional "X:" prefix); the data layer maps them to host paths at each file-system call.
//
// A file list is named "FE" + six digits + ".DBF" (the directory number) and lives in DIRFILES\<last digit>
// of the home directory, beside its working copy (".$$$") and its sort index (".SRT").
#include <optional>
#include <string>

namespace bbs {

// The home directory is used as configured: it is expected to end in a backslash.
std::string tickAreaTable(const std::string& home);        // CTL\_TNAMES
std::string diskTable(const std::string& home);            // CTL\_DNAMES
std::string globalSettingsTable(const std::string& home);  // CTL\_GSET
std::string areasDirectory(const std::string& home);       // AREAS\ (ends in a backslash)
std::string fileAreaTable(const std::string& areasDir, const std::string& fileArea);
// The FidoNet filebone lists in the TIC directory, in the order they are searched.
constexpr const char* fileboneLists[] = {"filebone.na", "filebone.no"};

// "FE000042.DBF" for 42; nothing when the number does not fit the six digits (or is negative).
std::optional<std::string> fileListName(long directoryNumber);
constexpr long highestDirectoryNumber = 999999;

// True for a 12-character name with its extension dot at position 8, the form fileListName makes and
// the only form whose list directory and sibling names are defined.
bool isFileListName(const std::string& listName);

// DIRFILES\<eighth character of the name>\ below the home directory. REQUIRES: isFileListName(listName).
std::string listDirectory(const std::string& home, const std::string& listName);
std::string fileListPath(const std::string& home, const std::string& listName);

// The same name with its three extension characters replaced. REQUIRES: isFileListName(name).
std::string workingCopyOf(const std::string& listName);    // ".$$$"
std::string sortIndexOf(const std::string& listName);      // ".SRT"
std::string listOf(const std::string& workingName);        // ".DBF"
// A finished working copy waiting to be put in place of its list: made complete and durable before its
// file moves, so that a run that dies before the list is replaced leaves it for the next run to install.
std::string readyListOf(const std::string& listName);      // ".NEW"
// The list that sortList rebuilds, until it is renamed over the list. Never installed by a later run:
// a remnant may be incomplete.
std::string rebuiltListOf(const std::string& listName);    // ".TMP"
// A leftover working copy or ready list that cannot be read as a table, kept for the sysop when it may
// be the last copy of its list. Never installed by a later run.
std::string damagedCopyOf(const std::string& listName);    // ".BAD"
// The placement journal of a run, beside the TIC list: what the run's moves intend, for the next run to
// finish when this one dies.
std::string journalOf(const std::string& listName);        // ".JNL"

// The directory's full path: "X:" + DIRPATH when the drive letter is not blank, else DIRPATH alone.
std::string directoryPath(char driveLetter, const std::string& dirPath);

// A new area's directory: a sibling of the TIC directory named after the tick area, ending in a backslash.
std::string siblingDirectory(const std::string& ticDirectoryPath, const std::string& name);
// The stored form of a directory path: without the "X:" that directoryPath put in front.
std::string storedDirectoryPath(char driveLetter, const std::string& directoryPath);

// Names that come from outside (a tick area from a TIC description, DOSNAME from a TIC list) are glued
// onto directory paths; a name stays a single entry of its directory when it is not empty, not "." or
// "..", and holds no '\\', '/', ':' or control characters.
bool staysInDirectory(const std::string& name);
// A name used for a new file or directory must also be one that every client of the BBS's share can
// open, and that the directory scan sees: no wildcard ('*', '?'), none of '"', '<', '>', '|', no
// leading '.', and no DOS device (CON, PRN, AUX, NUL, CLOCK$, COM1-COM9, LPT1-LPT9, with or without
// an extension). A name without an extension ("NOTES", "NOTES.") is plain.
bool isPlainFileName(const std::string& name);

// The name of a listed file on the disk. A name without an extension may be listed with its dot
// ("NOTES."), as cleaning matches it: OS/2 drops that dot when it opens the file, Linux does not.
std::string fileNameOnDisk(const std::string& dosName);

}  // namespace bbs
