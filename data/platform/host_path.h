#pragma once
// The one place that turns an OS/2 path into a host path, at the moment of each file-system call.
//   - '\' and '/' both separate components;
//   - "X:" maps through dosdevices/x: in the program's own directory (a symlink to, or a directory that
//     is, the drive's root); an unmapped drive yields a path that does not exist;
//   - a path starting with a separator is absolute on the host; others are relative to the current dir;
//   - each existing component is matched without regard to ASCII case (exact spelling first); a
//     component that does not exist keeps its spelling so that it can be created.
// When several entries differ from a component only in case, the choice is fixed, never left to the
// order in which the file system lists a directory: the exact spelling, else the component in lower
// case, else in upper case, else the matching entry smallest in byte order.
// Cost: one access() when the path is spelled as on disk; otherwise up to three lookups per component,
// and a read of the directory for a component spelled in mixed case on disk or missing altogether.
// Empty components and separators are collapsed; a final separator is kept. The result is not
// canonical: symlinks (the drive's own entry included) are left for the kernel to follow.
#include <string>

std::string toHostPath(const std::string& os2Path);

// The program's own directory, where dosdevices/ lives; set once at start-up (defaults to the current
// directory at the first call). A relative directory is made absolute against the current directory
// at the time of the call, so a later change of directory does not move it.
void setProgramDirectory(const std::string& hostDirectory);
const std::string& programDirectory();
