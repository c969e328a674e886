#pragma once
// A run that dies (power loss, kill, out of memory) between moving a file and putting its area's list in
// place leaves the finished list under its ready name (".NEW"); an older program could leave a list only
// as its working copy (".$$$") after deleting it. restoreInterruptedLists puts each such file in place of
// its list before anything else reads the lists, so no listing is lost. It waits for the lock of a file
// that another run is still working on (that run then puts it in place itself).
//
// Writes "RESTORED: " + the list's path + " from " + the file's path for each list it restores. Throws
// FileBufferError when a list directory cannot be read, SystemError when a list cannot be replaced, and
// the table layer's errors.
#include <string>

void restoreInterruptedLists(const std::string& homeDirectory);

// The same for one ready list (".NEW"): waits until no other process holds it, then, if it is still
// there, puts it in place of the list at listPath. True when it restored the list.
bool restoreReadyList(const std::string& readyPath, const std::string& listPath);

// When the table at path exists, waits until no other process holds its lock (takes it and lets go at
// once); false when there is no such file.
bool waitForLock(const std::string& path);
