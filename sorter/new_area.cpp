#include "sorter/new_area.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <strings.h>

#include "data/file_helpers.h"
#include "data/platform/host_path.h"
#include "errors/error.h"
#include "errors/displayable.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"
#include "sorter/filebone.h"
#include "sorter/table_fields.h"
#include "sorter/table_lock_wait.h"

namespace {

bool sameDirectory(const std::string& one, const std::string& other, const std::optional<FileIdentity>& otherIdentity)
{
    auto withSeparator = [](std::string path) {
        if (path.empty() || (path.back() != '\\' && path.back() != '/'))
            path += '\\';
        return path;
    };
    if (strcasecmp(withSeparator(one).c_str(), withSeparator(other).c_str()) == 0)
        return true;
    return otherIdentity && directoryIdentity(one) == otherIdentity;
}

// The tick area or file-area record whose directory `directory` already is, in the words of a message.
std::optional<std::string> areaUsingDirectory(Database& tickAreas, const SorterSettings& settings,
                                              const std::string& directory)
{
    std::map<std::string, char> driveLetters;   // by disk name in upper case
    {
        Database disks(bbs::diskTable(settings.homeDirectory));
        disks.open();
        checkDiskFields(disks);
        for (disks.top(); !disks.eof(); disks.skip())
            driveLetters.emplace(upperCase(trimmedField(disks, "DISKNAME")), disks.field("DRIVELETTE").firstChar());
        disks.close();
    }
    const std::optional<FileIdentity> identity = directoryIdentity(directory);
    // The directory a record names, when its disk is known.
    auto names = [&](Database& table) {
        const auto letter = driveLetters.find(upperCase(trimmedField(table, "DISKNAME")));
        return letter != driveLetters.end() &&
               sameDirectory(bbs::directoryPath(letter->second, trimmedField(table, "DIRPATH")), directory, identity);
    };
    for (tickAreas.top(); !tickAreas.eof(); tickAreas.skip())
        if (names(tickAreas))
            return "tick area " + displayable(trimmedField(tickAreas, "TICKAREA"));

    Database areas(bbs::fileAreaTable(bbs::areasDirectory(settings.homeDirectory), settings.newAreaFileArea));
    areas.open();
    checkFileAreaFields(areas);
    std::optional<std::string> found;
    for (areas.top(); !areas.eof() && !found; areas.skip())
        if (names(areas))
            found = "the file-area record of " + displayable(trimmedField(areas, "DIRFILE")) + " in " +
                    displayable(areas.fileName());
    areas.close();
    return found;
}

}  // namespace

std::optional<std::string> refusalOfNewArea(Database& tickAreas, const SorterSettings& settings,
                                            const ResolvedArea& ticArea, const ProtectedDirectories& limits,
                                            const std::string& name)
{
    // The name comes from a TIC description written by the FidoNet side and becomes a directory name.
    if (!bbs::isPlainFileName(name))
        return "tick area name \"" + displayable(name) + "\" is not a plain directory name";
    // A name cut to the field's width would never be found again, and every run would make a new area.
    const int width = tickAreas.field("TICKAREA").length();
    if (static_cast<int>(name.size()) > width)
        return "tick area name " + displayable(name) + " is longer than the " + std::to_string(width) +
               " characters of TICKAREA";
    const std::string stored =
        bbs::storedDirectoryPath(ticArea.driveLetter, bbs::siblingDirectory(ticArea.directoryPath, name));
    const int pathWidth = tickAreas.field("DIRPATH").length();
    if (static_cast<int>(stored.size()) > pathWidth)
        return "directory path " + displayable(stored) + " is longer than the " + std::to_string(pathWidth) +
               " characters of DIRPATH";
    // A filebone list can name an area after a directory the BBS or Quillon itself lives on (AREA CTL):
    // its "new" directory would be that one, and the files moved in would replace tables.
    const std::string directory = bbs::siblingDirectory(ticArea.directoryPath, name);
    ProtectedDirectories forNewArea = limits;
    forNewArea.add(settings.homeDirectory, "the BBS home directory " + settings.homeDirectory,
                   ProtectedDirectories::Reach::itself);
    forNewArea.add(ticArea.directoryPath, "the TIC directory " + ticArea.directoryPath,
                   ProtectedDirectories::Reach::itselfAndBelow);
    if (const auto protectedOne = forNewArea.holding(directory))
        return "directory " + displayable(directory) + " is, or lies inside, " + displayable(*protectedOne);
    if (const auto area = areaUsingDirectory(tickAreas, settings, directory))
        return "directory " + displayable(directory) + " is already the directory of " + *area;
    return std::nullopt;
}

std::optional<std::string> lookUpFilebone(const std::string& ticDirectory, const std::string& name)
{
    std::optional<std::string> description;
    for (const char* listName : bbs::fileboneLists) {
        // Only a regular file: a FIFO would block the open for ever, and a symlink could be anything.
        if (fileKind(ticDirectory + listName) != FileKind::regularFile)
            continue;
        std::ifstream list(toHostPath(ticDirectory + listName));
        if (!list)
            continue;
        std::cout << "  Checking " << listName << " for " << displayable(name);
        if ((description = scanFilebone(list, name)))
            break;
    }
    std::cout << std::endl;
    return description;
}

namespace {

// Gives the file or directory `path`, just made, the owner, group and mode of `model`.
void giveOwnerAndModeOf(const std::string& model, const std::string& path)
{
    if (const int error = takeOwnerAndMode(path, model); error != 0)
        throw SystemError("cannot give " + displayable(path) + " the owner and mode of " + displayable(model) +
                          ": " + std::strerror(error), error);
}

// The next directory number, taken from HIGHDIR under its table's lock, and its empty list with the
// owner and mode of `modelList` (the TIC list); nothing (with the reason in `refusal`) when no number is
// left or the list exists already.
std::optional<std::string> createFileList(const std::string& home, const std::string& modelList,
                                          std::string& refusal, RetryPrompt& prompt)
{
    Database globalSettings(bbs::globalSettingsTable(home));
    globalSettings.open();
    // Two processes creating areas at once must not be handed the same number: the number is read,
    // raised and written back under the whole-table lock.
    lockTableWaiting(globalSettings, prompt);   // given up with the table, also when an error leaves here
    checkGlobalSettingsFields(globalSettings);
    globalSettings.top();        // read the record again now that nobody else can change it
    DataField& highDir = globalSettings.field("HIGHDIR");
    const long number = highDir.asLong() + 1;
    std::optional<std::string> listName = bbs::fileListName(number);
    if (!listName || static_cast<int>(std::to_string(number).size()) > highDir.length()) {
        refusal = "no directory number left after HIGHDIR " + std::to_string(number - 1);
        listName.reset();
    } else if (const std::string listPath = bbs::fileListPath(home, *listName); fileAccess(listPath) == 0) {
        // HIGHDIR is behind the lists on disk; creating the list would wipe an existing area's.
        refusal = displayable(listPath) + " exists already (HIGHDIR " + std::to_string(number - 1) + " is behind)";
        listName.reset();
    } else {
        highDir.assignLong(number);
        globalSettings.sync();
    }
    globalSettings.unlockFile();
    globalSettings.close();
    if (!listName)
        return std::nullopt;

    const std::string listPath = bbs::fileListPath(home, *listName);
    std::cout << "  Creating: " << displayable(listPath) << std::endl;
    Database list(listPath);
    addFileListFields(list);
    try {
        list.create();
        list.sync();
        list.close();
        // The BBS must be able to write to it, also when root's cron made it.
        giveOwnerAndModeOf(modelList, listPath);
    } catch (const Error&) {
        // A write that failed (a full disk) must not leave a list of 0 bytes that no program can open.
        // The file is this run's own: the number is taken and no list was there.
        removeFile(listPath);
        throw;
    }
    // On the disk before any intent names the list.
    syncDirectoryOrThrow(bbs::listDirectory(home, *listName));
    return listName;
}

}  // namespace

NewArea createArea(Database& tickAreas, const SorterSettings& settings, const ResolvedArea& ticArea,
                   const std::string& name, const std::string& description, RetryPrompt& prompt)
{
    std::cout << "*NEW AREA*  " << displayable(name) << std::endl;
    NewArea area;
    // The directory comes first: an area registered without a directory could never receive a file,
    // and one that cannot have a directory is this entry's trouble only. It takes no directory number
    // and registers nothing; the entry stays for a later run.
    const std::string directory = bbs::siblingDirectory(ticArea.directoryPath, name);
    const std::string withoutSeparator = directory.substr(0, directory.size() - 1);
    std::cout << "  Creating: " << displayable(withoutSeparator) << std::endl;
    const bool existed = fileKind(withoutSeparator) == FileKind::directory;
    // An existing directory is used as it is.
    if (const unsigned long error = dosCreateDir(withoutSeparator); error != 0) {
        area.refusal = "cannot create directory " + displayable(withoutSeparator) + ": " +
                       std::strerror(static_cast<int>(error));
        return area;
    }
    // The BBS must be able to write into it, also when root's cron made it; one that was there already
    // keeps what the sysop gave it.
    const std::string ticDirectory = ticArea.directoryPath.substr(0, ticArea.directoryPath.size() - 1);
    if (!existed)
        giveOwnerAndModeOf(ticDirectory, withoutSeparator);
    syncDirectoryOrThrow(withoutSeparator.substr(0, withoutSeparator.find_last_of("\\/") + 1));

    const std::optional<std::string> listName =
        createFileList(settings.homeDirectory, ticArea.listPath(), area.refusal, prompt);
    if (!listName)
        return area;

    Database areas(bbs::fileAreaTable(bbs::areasDirectory(settings.homeDirectory), settings.newAreaFileArea));
    areas.open();
    checkFileAreaFields(areas);
    // The BBS's tables are edited in place, each under its whole-table lock and one at a time (lock
    // order: the BBS's tables, never two at once): taking the lock reads the record count again, so a
    // record the BBS or the sysop appended meanwhile is kept and ours lands after it.
    lockTableWaiting(areas, prompt);
    areas.top();
    if (!areas.locate("DIRFILE", ticArea.listName, CaseCompare::ignoreCase)) {
        // The new directory inherits every field of the TIC directory's record.
        const std::string image(areas.recordBuffer(), areas.recordWidth());
        areas.appendBlank();
        std::memcpy(areas.recordBuffer(), image.data(), image.size());
        areas.setChanged();
        areas.recall();
    } else {
        areas.appendBlank();
    }

    const std::string stored = bbs::storedDirectoryPath(ticArea.driveLetter, directory);
    areas.field("DISKNAME").assign(ticArea.diskName);
    areas.field("DIRPATH").assign(stored);
    areas.field("DIRDESC").assign(description);
    areas.field("DIRFILE").assign(*listName);

    areas.sort("DIRDESC");
    areas.sync();
    areas.close();   // lets go of the lock

    // The tick-area record is what later runs find the area by: written at once (a run that died before
    // closing the table would otherwise leave the area to be created a second time).
    lockTableWaiting(tickAreas, prompt);
    try {
        tickAreas.top();
        if (!tickAreas.locate("TICKAREA", name, CaseCompare::ignoreCase)) {
            // The sysop added the area meanwhile: the file goes there; the list and directory made above
            // stay unused, as a directory number consumed is never given back.
            std::cout << "  " << displayable(name) << " was added to " << displayable(tickAreas.fileName())
                      << " meanwhile; using it." << std::endl;
        } else {
            tickAreas.appendBlank();
            tickAreas.field("TICKAREA").assign(name);
            tickAreas.field("DISKNAME").assign(ticArea.diskName);
            tickAreas.field("DIRPATH").assign(stored);
            tickAreas.field("DIRFILE").assign(*listName);
            area.registered = true;
        }
        const long record = tickAreas.recordNumber();
        tickAreas.sync();
        tickAreas.unlockFile();
        tickAreas.go(record);
        area.tickAreaRecord = record;
    } catch (...) {
        tickAreas.unlockFile();
        throw;
    }
    return area;
}

