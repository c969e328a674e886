#pragma once
// ProtectedDirectories: directories that files and directories named from the FidoNet side must never
// reach, each with the words a message uses for it. Directories are told apart by device and inode,
// not by spelling: letter case, symlinks and ".." steps spell one directory many ways.
//
// The BBS's table directories (CTL, AREAS, DIRFILES and everything below them) and the program's own
// directory (its binary, dosdevices/, and its settings in CTL/ and below) hold what every run relies
// on: a file moved in there replaces a table or the program, whatever area record pointed there.
#include <optional>
#include <string>
#include <vector>

#include "data/file_helpers.h"

class ProtectedDirectories {
public:
    enum class Reach { itself, itselfAndBelow };

    // The table directories of the BBS at `homeDirectory` with their subdirectories; the program
    // directory and its dosdevices/ themselves, and its CTL/ with its subdirectories.
    static ProtectedDirectories tablesAndProgram(const std::string& homeDirectory);

    // A directory (OS/2 path) that does not exist is left out: nothing lies inside it.
    void add(const std::string& directory, const std::string& description, Reach reach);

    // The description of the protected directory that `directory` (OS/2 path, which need not exist
    // yet) is or lies inside, as each one's reach says; nothing when there is none.
    std::optional<std::string> holding(const std::string& directory) const;

private:
    struct Entry {
        FileIdentity identity;
        std::string description;
        Reach reach;
    };
    std::vector<Entry> entries_;
};
