#pragma once
// The program works in its own directory: its configuration (CTL/_GSET.DBF) and the drive mapping
// (dosdevices/) are found there whatever directory it was started from.
#include <string>

// The directory part of the program path: everything before its last '/' or '\'; empty for a bare name
// (found through PATH), "/" for a program in the root.
std::string programDirectoryOf(const std::string& programPath);

// Changes the current directory to programDirectoryOf(programPath), when there is one, and tells the
// path mapping where dosdevices/ lives. A failed change is not an error: the current directory stays.
void changeToProgramDirectory(const std::string& programPath);
