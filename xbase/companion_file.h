#pragma once
// The files that belong to a table: same directory, same base name, another extension. The table's own
// extension is replaced, not extended, so the working copy AREA.$$$ pairs with AREA.FPT. Tables made
// under DOS or OS/2 usually name their companions in upper case, so the name is matched ignoring case.
#include <string>

namespace xbase {

// The existing companion with the given extension (e.g. "FPT"), matched ignoring ASCII case, or
// the name it would get (in the case of the table's extension) when there is none.
std::string companionPath(const std::string& tablePath, const std::string& extension);

// True when the file exists.
bool fileExists(const std::string& path);

}  // namespace xbase
