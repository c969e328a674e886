/*
 * Finds the file that pairs with a table by replacing its extension. The wanted name takes the
 * given extension, cased to match the table's own extension. An exact match is returned at once.
 * Otherwise the table's directory is scanned for a name equal to it ignoring case, and when none
 * exists the built name is returned.
 */
#include "xbase/companion_file.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>

namespace xbase {

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string companionPath(const std::string& tablePath, const std::string& extension)
{
    std::size_t slash = tablePath.rfind('/');
    // The directory keeps its trailing slash so it can be joined directly to a file name; it is
    // empty when the path has no slash.
    std::string directory = slash == std::string::npos ? std::string() : tablePath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string tableExtension = dot == std::string::npos ? std::string() : name.substr(dot + 1);

    // Lower case only when the table's extension has characters and none is upper case, so
    // AREA.dbf gives AREA.fpt, while AREA.DBF or a table with no extension gives AREA.FPT.
    bool lower = !tableExtension.empty();
    for (char c : tableExtension)
        if (std::isupper(static_cast<unsigned char>(c))) lower = false;
    std::string wanted = base + ".";
    for (char c : extension)
        wanted += static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c))
                                          : std::toupper(static_cast<unsigned char>(c)));

    std::string exact = directory + wanted;
    if (fileExists(exact)) return exact;
    // An empty directory means the current one; a directory that cannot be opened falls through to
    // the built name.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.empty() ? "." : directory.c_str()), ::closedir);
    if (dir) {
        while (dirent* entry = ::readdir(dir.get()))
            if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) return directory + entry->d_name;
    }
    return exact;
}

}  // namespace xbase
