#include "sorter/protected_directories.h"

#include <algorithm>

#include "data/platform/host_path.h"

ProtectedDirectories ProtectedDirectories::tablesAndProgram(const std::string& homeDirectory)
{
    ProtectedDirectories directories;
    for (const char* table : {"CTL", "AREAS", "DIRFILES"})
        directories.add(homeDirectory + table + "\\", "the BBS's table directory " + homeDirectory + table + "\\",
                        Reach::itselfAndBelow);
    // Host paths, which the path mapping takes as they are: they start with a separator. The program
    // directory itself (its binary) and its dosdevices/ (whose entries may be the very drives the BBS
    // lies on), but not all below them: a BBS may well live below the program's directory.
    std::string program = programDirectory();
    if (program.back() != '/')
        program += '/';
    directories.add(program, "the program directory " + program, Reach::itself);
    directories.add(program + "dosdevices/", "the program directory " + program, Reach::itself);
    directories.add(program + "CTL/", "the program's settings directory " + program + "CTL/", Reach::itselfAndBelow);
    return directories;
}

void ProtectedDirectories::add(const std::string& directory, const std::string& description, Reach reach)
{
    if (const auto identity = directoryIdentity(directory))
        entries_.push_back({*identity, description, reach});
}

std::optional<std::string> ProtectedDirectories::holding(const std::string& directory) const
{
    const std::optional<FileIdentity> itself = directoryIdentity(directory);
    const std::vector<FileIdentity> enclosing = enclosingDirectories(directory);
    for (const Entry& entry : entries_) {
        if (itself && *itself == entry.identity)
            return entry.description;
        if (entry.reach == Reach::itselfAndBelow &&
            std::find(enclosing.begin(), enclosing.end(), entry.identity) != enclosing.end())
            return entry.description;
    }
    return std::nullopt;
}
