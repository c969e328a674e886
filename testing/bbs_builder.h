#pragma once
// BbsBuilder: makes a small BBS tree with Quillon's own table layer, for the sorter's tests, the demo
// and the benchmark. Not used by the program itself.
//
// The tree lives below a host directory; the tables name it in OS/2 form (backslashes, no drive), which
// the path mapping reads as an absolute host path.
#include <string>
#include <vector>

struct ListEntry {
    int type = 1;                        // entry type of the first record (1, or 0 for a header line)
    std::string name;                    // DOSNAME
    long size = 0;                       // SIZE in kilobytes
    std::string date = "19950101";       // DATE as stored, CCYYMMDD
    std::vector<std::string> lines;      // DESCRIPTIO of the first record, then one type-2 record each
    long downloads = 0;                  // DLCOUNT
};

class BbsBuilder {
public:
    // Creates the home directory with CTL\, AREAS\, DIRFILES\0 to 9, the tick-area, disk and global
    // settings tables (HIGHDIR 0), and the file area table AREAS\<fileArea>.
    // tickAreaWidth: the width of TICKAREA, which differs between BBS versions.
    BbsBuilder(const std::string& hostHome, const std::string& fileArea, int tickAreaWidth = 20);

    const std::string& home() const { return home_; }              // OS/2 form, ending in '\'
    static std::string os2Path(const std::string& hostPath);       // '/' → '\'

    void addDisk(const std::string& diskName, char driveLetter);
    // A tick area on a disk: its directory (OS/2 path without drive, ending in '\', created on the host
    // when hostDirectory is given), a tick-area record, a file-area record and an empty file list
    // FE<number>.DBF. Returns the list name.
    std::string addArea(const std::string& tickArea, const std::string& diskName, const std::string& dirPath,
                        long number, const std::string& description, const std::string& hostDirectory = {});
    void setHighDir(long highDir);
    // Replaces the list's records by these entries.
    void writeList(const std::string& listName, const std::vector<ListEntry>& entries);
    std::string listHostPath(const std::string& listName) const;

    // The configuration table CTL/_GSET.DBF of a program directory, pointing at a BBS.
    static void writeProgramConfiguration(const std::string& hostProgramDirectory, const std::string& velsetPath,
                                          const std::string& ticArea);

    // A description line holding the tick-area marker at position 45, as the FidoNet side writes it.
    static std::string markedDescription(const std::string& text, const std::string& tickArea);

    // Dates a host file at noon, local time, of that day: the date its listing gives it, so that cleaning
    // finds nothing to correct.
    static void setFileDate(const std::string& hostPath, int year, int month, int day);

private:
    std::string hostHome_;
    std::string home_;
    std::string fileArea_;
};
