#include "sorter/bbs_paths.h"

#include <cstdio>

namespace bbs {

std::string tickAreaTable(const std::string& home) { return home + "CTL\\_TNAMES"; }
std::string diskTable(const std::string& home) { return home + "CTL\\_DNAMES"; }
std::string globalSettingsTable(const std::string& home) { return home + "CTL\\_GSET"; }
std::string areasDirectory(const std::string& home) { return home + "AREAS\\"; }

std::string fileAreaTable(const std::string& areasDir, const std::string& fileArea)
{
    return areasDir + fileArea;
}

std::optional<std::string> fileListName(long directoryNumber)
{
    if (directoryNumber < 0 || directoryNumber > highestDirectoryNumber)
        return std::nullopt;
    char name[16];
    std::snprintf(name, sizeof name, "FE%06ld.DBF", directoryNumber);
    return std::string(name);
}

bool isFileListName(const std::string& listName)
{
    return listName.size() == 12 && listName[8] == '.' && isPlainFileName(listName);
}

std::string listDirectory(const std::string& home, const std::string& listName)
{
    return home + "DIRFILES\\" + listName.substr(7, 1) + "\\";
}

std::string fileListPath(const std::string& home, const std::string& listName)
{
    return listDirectory(home, listName) + listName;
}

static std::string withExtension(const std::string& name, const char* extension)
{
    return name.substr(0, 9) + extension;
}

std::string workingCopyOf(const std::string& listName) { return withExtension(listName, "$$$"); }
std::string sortIndexOf(const std::string& listName) { return withExtension(listName, "SRT"); }
std::string listOf(const std::string& workingName) { return withExtension(workingName, "DBF"); }
std::string readyListOf(const std::string& listName) { return withExtension(listName, "NEW"); }
std::string rebuiltListOf(const std::string& listName) { return withExtension(listName, "TMP"); }

std::string directoryPath(char driveLetter, const std::string& dirPath)
{
    if (driveLetter == ' ' || driveLetter == '\0')
        return dirPath;
    return std::string(1, driveLetter) + ":" + dirPath;
}

std::string siblingDirectory(const std::string& ticDirectoryPath, const std::string& name)
{
    std::string parent = ticDirectoryPath;
    if (!parent.empty() && parent.back() == '\\')
        parent.pop_back();
    const auto lastSeparator = parent.rfind('\\');
    parent.erase(lastSeparator == std::string::npos ? 0 : lastSeparator + 1);
    return parent + name + "\\";
}

std::string storedDirectoryPath(char driveLetter, const std::string& directoryPath)
{
    if (driveLetter == ' ' || driveLetter == '\0')
        return directoryPath;
    return directoryPath.substr(2);
}

bool isPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '\\' || c == '/' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

}  // namespace bbs
