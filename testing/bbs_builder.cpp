/*
 * Builds a small BBS tree on the host for tests. The constructor lays out the directories and
 * creates the tick-area, disk, settings and file-area tables, and later calls append or edit
 * records in them. Each method opens its table by path, changes it and closes it again, so no
 * table stays open between calls, and every method relies on the tables the constructor created.
 * Tables are reached through home_, the OS/2 form of the home directory, while host-side file work
 * uses hostHome_ directly.
 */
#include "testing/bbs_builder.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <utime.h>

#include "data/database.h"
#include "sorter/bbs_paths.h"
#include "sorter/file_list.h"

// home_ is hostHome with slashes turned to backslashes plus a trailing backslash; this is the form
// the bbs:: path helpers receive throughout.
BbsBuilder::BbsBuilder(const std::string& hostHome, const std::string& fileArea, int tickAreaWidth)
    : hostHome_(hostHome), home_(os2Path(hostHome) + "\\"), fileArea_(fileArea)
{
    namespace fs = std::filesystem;
    fs::create_directories(hostHome + "/CTL");
    fs::create_directories(hostHome + "/AREAS");
    // One list subdirectory per digit 0 to 9; listHostPath picks among them by the eighth
    // character of a list name.
    for (char digit = '0'; digit <= '9'; ++digit)
        fs::create_directories(hostHome + "/DIRFILES/" + digit);

    Database tickAreas(bbs::tickAreaTable(home_));
    tickAreas.addField("TICKAREA", 'C', tickAreaWidth, 0);
    tickAreas.addField("DISKNAME", 'C', 10, 0);
    tickAreas.addField("DIRPATH", 'C', 60, 0);
    tickAreas.addField("DIRFILE", 'C', 12, 0);
    tickAreas.addField("HOSTONLY", 'C', 4, 0);
    tickAreas.create();
    tickAreas.close();

    Database disks(bbs::diskTable(home_));
    disks.addField("DISKNAME", 'C', 10, 0);
    disks.addField("DRIVELETTE", 'C', 1, 0);
    disks.addField("ONLINE", 'L', 1, 0);
    disks.addField("CDROM", 'L', 1, 0);
    disks.addField("DISKNUMBER", 'N', 3, 0);
    disks.create();
    disks.close();

    Database settings(bbs::globalSettingsTable(home_));
    settings.addField("HIGHDIR", 'N', 6, 0);
    settings.addField("BBSNAME", 'C', 30, 0);
    settings.create();
    // The settings table gets exactly one record here; setHighDir later edits that record in place
    // instead of appending.
    settings.appendBlank();
    settings.field("HIGHDIR").assignLong(0);
    settings.field("BBSNAME").assign("Quillon test BBS");
    settings.close();

    Database areas(bbs::fileAreaTable(bbs::areasDirectory(home_), fileArea));
    areas.addField("DIRFILE", 'C', 12, 0);
    areas.addField("DISKNAME", 'C', 10, 0);
    areas.addField("DIRPATH", 'C', 60, 0);
    areas.addField("DIRDESC", 'C', 40, 0);
    areas.addField("SECURITY", 'N', 3, 0);
    areas.create();
    areas.close();
}

std::string BbsBuilder::os2Path(const std::string& hostPath)
{
    std::string path = hostPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void BbsBuilder::addDisk(const std::string& diskName, char driveLetter)
{
    Database disks(bbs::diskTable(home_));
    disks.open();
    disks.appendBlank();
    disks.field("DISKNAME").assign(diskName);
    disks.field("DRIVELETTE").assign(std::string(1, driveLetter));
    disks.field("ONLINE").assignLong(1);
    disks.field("CDROM").assignLong(0);
    disks.field("DISKNUMBER").assignLong(1);
    disks.close();
}

std::string BbsBuilder::addArea(const std::string& tickArea, const std::string& diskName,
                                const std::string& dirPath, long number, const std::string& description,
                                const std::string& hostDirectory)
{
    const std::string listName = *bbs::fileListName(number);
    if (!hostDirectory.empty())
        std::filesystem::create_directories(hostDirectory);

    Database tickAreas(bbs::tickAreaTable(home_));
    tickAreas.open();
    tickAreas.appendBlank();
    tickAreas.field("TICKAREA").assign(tickArea);
    tickAreas.field("DISKNAME").assign(diskName);
    tickAreas.field("DIRPATH").assign(dirPath);
    tickAreas.field("DIRFILE").assign(listName);
    tickAreas.field("HOSTONLY").assign("keep");
    tickAreas.close();

    Database areas(bbs::fileAreaTable(bbs::areasDirectory(home_), fileArea_));
    areas.open();
    areas.appendBlank();
    areas.field("DIRFILE").assign(listName);
    areas.field("DISKNAME").assign(diskName);
    areas.field("DIRPATH").assign(dirPath);
    areas.field("DIRDESC").assign(description);
    areas.field("SECURITY").assignLong(10);
    areas.close();

    // An empty list is written so the area's list table exists with its fields before any test
    // fills it.
    writeList(listName, {});
    return listName;
}

void BbsBuilder::setHighDir(long highDir)
{
    Database settings(bbs::globalSettingsTable(home_));
    settings.open();
    // No go or append: this edits the record current after open, which is the single record the
    // constructor appended.
    settings.field("HIGHDIR").assignLong(highDir);
    settings.close();
}

void BbsBuilder::writeList(const std::string& listName, const std::vector<ListEntry>& entries)
{
    Database list(bbs::fileListPath(home_, listName));
    addFileListFields(list);
    list.create();
    for (const ListEntry& entry : entries) {
        // Each entry takes max(lines, 1) records: the first has entry.type and the file fields,
        // and each further one is a type-2 record holding one description line. Two lines give
        // records of types entry.type and 2; no lines give one record with a blank description.
        for (std::size_t line = 0; line < std::max<std::size_t>(entry.lines.size(), 1); ++line) {
            list.appendBlank();
            list.field("ENTRYTYPE").assignLong(line == 0 ? entry.type : 2);
            if (line < entry.lines.size())
                list.field("DESCRIPTIO").assign(entry.lines[line]);
            if (line != 0)
                continue;
            list.field("DOSNAME").assign(entry.name);
            list.field("SIZE").assignLong(entry.size);
            list.field("DATE").assign(entry.date);
            list.field("DLCOUNT").assignLong(entry.downloads);
        }
    }
    list.close();
}

std::string BbsBuilder::listHostPath(const std::string& listName) const
{
    // The name must have at least eight characters; the eighth chooses the subdirectory, so
    // FE000001.DBF lands in DIRFILES/1/FE000001.DBF.
    return hostHome_ + "/DIRFILES/" + listName.substr(7, 1) + "/" + listName;
}

void BbsBuilder::writeProgramConfiguration(const std::string& hostProgramDirectory, const std::string& velsetPath,
                                           const std::string& ticArea)
{
    std::filesystem::create_directories(hostProgramDirectory + "/CTL");
    Database config(hostProgramDirectory + "/CTL/_GSET");
    // Six characters wide with three decimals, enough to hold the 1.0 written below.
    config.addField("REVISION", 'N', 6, 3);
    config.addField("VELSETPATH", 'C', 45, 0);
    config.addField("TICAREA", 'C', 8, 0);
    config.create();
    config.appendBlank();
    config.field("REVISION").assignDouble(1.0);
    config.field("VELSETPATH").assign(velsetPath);
    config.field("TICAREA").assign(ticArea);
    config.close();
}

void BbsBuilder::setFileDate(const std::string& hostPath, int year, int month, int day)
{
    std::tm when{};
    // struct tm counts years from 1900 and months from zero, so 2024-03-15 becomes tm_year 124,
    // tm_mon 2, tm_mday 15.
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = 12;
    // Noon, with DST left for mktime to decide, keeps an hour's shift from moving the time into
    // another day.
    when.tm_isdst = -1;
    const std::time_t time = std::mktime(&when);
    // Access and modification times are both set to the same moment.
    const utimbuf times{time, time};
    ::utime(hostPath.c_str(), &times);
}

std::string BbsBuilder::markedDescription(const std::string& text, const std::string& tickArea)
{
    // At most 44 characters of text, then space padding to 45, so the marker always starts at
    // offset 45; "Tool" becomes "Tool", 41 spaces, then "Undefined Tick Area: DEFAULT".
    std::string description = text.substr(0, std::min<std::size_t>(text.size(), 44));
    description.resize(45, ' ');
    return description + "Undefined Tick Area: " + tickArea;
}
