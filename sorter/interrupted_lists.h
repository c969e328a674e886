#pragma once
// What runs that died (power loss, kill, out of memory) leave beside the lists: a ready list (".NEW",
// a finished working copy waiting to be put in place) or a working copy (".$$$"). Neither is ever put
// over its list: the BBS may have written to the list since. The sort run's recovery
// (SortRun::recoverInterruptedLists) takes from them only the listings the list lacks.
#include <string>
#include <vector>

class RetryPrompt;

// The leftovers in DIRFILES\0\ to DIRFILES\9\ below the home directory, as OS/2 paths: ready lists
// first, then working copies. Throws FileBufferError when a list directory cannot be read.
std::vector<std::string> leftoversIn(const std::string& homeDirectory);

// When the table at path exists, waits (bounded, reported: table_lock_wait.h) until no other process
// holds its lock, taking it and letting go at once; false when there is no such file.
// The file is not read as a table, so an empty or torn one is waited for too.
bool waitForLock(const std::string& path, RetryPrompt& prompt);

// A leftover that cannot be read as a table, whose list is missing: it may be all that is left of the
// list, so it is renamed to the ".BAD" name for the sysop to look at (an earlier one there is not
// replaced) and a "SET ASIDE: " line says so. `reason`: why it cannot be read.
void setAsideUnreadable(const std::string& leftover, const std::string& listPath, const std::string& reason);
