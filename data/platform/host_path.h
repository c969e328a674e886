#pragma once
// The one place that turns an OS/2 path into a host path, at the moment of each file-system call.
//   - '\' and '/' both separate components;
//   - "X:" maps through dosdevices/x: in the program's own directory (a symlink to, or a directory that
//     is, the drive's root); an unmapped drive yields a path that does not exist;
//   - a path starting with a separator is absolute on the host; others are relative to the current dir;
//   - each existing component is matched without regard to ASCII case (exact spelling first); a
//     component that does not exist keeps its spelling so that it can be created.
#include <string>

std::string toHostPath(const std::string& os2Path);

// The program's own directory, where dosdevices/ lives; set once at start-up (defaults to the current
// directory at the first call).
void setProgramDirectory(const std::string& hostDirectory);
const std::string& programDirectory();
