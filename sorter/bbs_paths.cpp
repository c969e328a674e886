/*
 * Builds BBS file names and paths by string concatenation in backslash form, from the home
 * directory, a directory number or a list name. The extension helpers cut a list name to its first
 * nine characters. The name checks screen names that come from outside before they are joined to a
 * directory path, and isPlainFileName adds the wildcard and DOS-device rules on top of
 * staysInDirectory.
 */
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
    // The range check keeps the number within six digits, so the name stays twelve characters and
    // fits the 16-byte buffer.
    if (directoryNumber < 0 || directoryNumber > highestDirectoryNumber)
        return std::nullopt;
    char name[16];
    // Zero-padded to six digits: 42 gives "FE000042.DBF".
    std::snprintf(name, sizeof name, "FE%06ld.DBF", directoryNumber);
    return std::string(name);
}

bool isFileListName(const std::string& listName)
{
    // Case is not checked, so "fe000040.dbf" passes as well.
    return listName.size() == 12 && listName[8] == '.' && isPlainFileName(listName);
}

std::string listDirectory(const std::string& home, const std::string& listName)
{
    // Character 7 is the last of the six digits: "FE000123.DBF" lands in DIRFILES\3\.
    return home + "DIRFILES\\" + listName.substr(7, 1) + "\\";
}

std::string fileListPath(const std::string& home, const std::string& listName)
{
    return listDirectory(home, listName) + listName;
}

static std::string withExtension(const std::string& name, const char* extension)
{
    // Keeps "FE000040." (name and dot) and appends the three-character extension.
    return name.substr(0, 9) + extension;
}

std::string workingCopyOf(const std::string& listName) { return withExtension(listName, "$$$"); }
std::string sortIndexOf(const std::string& listName) { return withExtension(listName, "SRT"); }
std::string listOf(const std::string& workingName) { return withExtension(workingName, "DBF"); }
std::string readyListOf(const std::string& listName) { return withExtension(listName, "NEW"); }
std::string rebuiltListOf(const std::string& listName) { return withExtension(listName, "TMP"); }
std::string damagedCopyOf(const std::string& listName) { return withExtension(listName, "BAD"); }
std::string journalOf(const std::string& listName) { return withExtension(listName, "JNL"); }

std::string directoryPath(char driveLetter, const std::string& dirPath)
{
    // A blank or NUL drive letter means the path has no drive prefix.
    if (driveLetter == ' ' || driveLetter == '\0')
        return dirPath;
    return std::string(1, driveLetter) + ":" + dirPath;
}

std::string siblingDirectory(const std::string& ticDirectoryPath, const std::string& name)
{
    std::string parent = ticDirectoryPath;
    // One trailing backslash is dropped, so the cut below removes the TIC directory's own name:
    // "D:\BBS\TIC\" becomes "D:\BBS\" + name + "\".
    if (!parent.empty() && parent.back() == '\\')
        parent.pop_back();
    const auto lastSeparator = parent.rfind('\\');
    // Without any backslash, the parent becomes empty and the result is name + "\".
    parent.erase(lastSeparator == std::string::npos ? 0 : lastSeparator + 1);
    return parent + name + "\\";
}

std::string storedDirectoryPath(char driveLetter, const std::string& directoryPath)
{
    if (driveLetter == ' ' || driveLetter == '\0')
        return directoryPath;
    // Drops the first two characters, the "X:" that directoryPath put in front for this drive
    // letter.
    return directoryPath.substr(2);
}

bool staysInDirectory(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Read as unsigned char, so bytes from 0x80 up pass; only ASCII controls and DEL are refused.
    for (unsigned char c : name)
        if (c == '\\' || c == '/' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

namespace {

// OS/2 (and DOS before it) open these devices whatever the extension: CON.TXT is the console too.
bool namesDevice(const std::string& name)
{
    // Only the part before the first dot counts, with trailing blanks removed, so "CON .TXT" and
    // "con.txt" both reduce to a device name.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"})
        if (base == device)
            return true;
    // Only a single digit from 1 to 9 follows COM or LPT; "COM10" and "LPT0" are ordinary names.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

bool isPlainFileName(const std::string& name)
{
    // front() is reached only after staysInDirectory has refused the empty name.
    if (!staysInDirectory(name) || name.front() == '.' || namesDevice(name))
        return false;
    return name.find_first_of("*?\"<>|") == std::string::npos;
}

std::string fileNameOnDisk(const std::string& dosName)
{
    // The dot is stripped only when it is the single dot and the last character: "A.B." keeps its
    // final dot.
    if (dosName.size() > 1 && dosName.back() == '.' && dosName.find('.') == dosName.size() - 1)
        return dosName.substr(0, dosName.size() - 1);
    return dosName;
}

}  // namespace bbs
