#pragma once
// The two settings a sort run reads from the program's configuration.
#include <string>

struct SorterSettings {
    std::string homeDirectory;    // VELSETPATH: the BBS home directory, ending in a backslash
    std::string newAreaFileArea;  // TICAREA: the file area that receives directories for new tick areas
};
