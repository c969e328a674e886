#pragma once
// Automatic cleaning: a working copy is reconciled with the files really in its area's directory.
// Entries whose file is missing are marked deleted (and their records added to filesToKeep: nothing of
// that name is to be deleted by the purge), sizes and dates that differ are corrected, and files
// without an entry get a type-4 entry. Writes its report on std::cout. Throws FileBufferError when the
// directory cannot be scanned, and the table layer's errors.
#include <set>
#include <string>

class WorkingCopy;

// fileArea: the configured file area for new directories, shown in the report's "Directory:" line.
void autoClean(WorkingCopy& copy, const std::string& fileArea, std::set<long>& filesToKeep);
