#pragma once
// The program works in its own directory: its configuration (CTL/_GSET.DBF) and the drive mapping
// (dosdevices/) are found there whatever directory it was started from.
#include <string>

class Application;

// The directory part of the program path: everything before its last '/' or '\'; empty for a bare name
// (found through PATH), "/" for a program in the root.
std::string programDirectoryOf(const std::string& programPath);

// Changes the current directory to programDirectoryOf(programPath), when there is one, and tells the
// path mapping where dosdevices/ lives. A failed change is not an error: the current directory stays.
void changeToProgramDirectory(const std::string& programPath);

// The program directory named by QUILLON_DIR (`named`, the variable's value; null or empty when unset)
// wins over the command's own directory. It must be an absolute path to an existing directory, which
// becomes the current directory; otherwise Error. Returns whether QUILLON_DIR named it.
bool enterProgramDirectory(const std::string& programPath, const char* named);

// Before the settings table is created in the current directory: refuses (Error, asking for
// QUILLON_DIR) a directory the program cannot write to and, unless QUILLON_DIR named it, a directory
// called bin or sbin, where an installed program would otherwise leave its settings. Does nothing
// when the settings exist already.
void checkSettingsMayBeCreatedHere(const Application& application, bool namedByEnvironment);

// The current directory, as the options' relative paths are taken from it; "." when unknown.
std::string currentDirectory();
