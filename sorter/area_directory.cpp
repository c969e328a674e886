#include "sorter/area_directory.h"

#include "data/file_helpers.h"
#include "data/platform/slot_lock.h"
#include "data/platform/stop_point.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/interrupted_lists.h"
#include "sorter/table_fields.h"
#include "sorter/table_lock_wait.h"

AreaDirectory::AreaDirectory(const SorterSettings& settings, RetryPrompt& prompt)
    : settings_(settings),
      prompt_(prompt),
      areasDirectory_(bbs::areasDirectory(settings.homeDirectory)),
      fileArea_(settings.newAreaFileArea)
{
}

void AreaDirectory::resolve(Database& tickAreas)
{
    tickArea_ = trimmedField(tickAreas, "TICKAREA");
    diskName_ = trimmedField(tickAreas, "DISKNAME");
    listName_ = trimmedField(tickAreas, "DIRFILE");
    directoryPath_ = trimmedField(tickAreas, "DIRPATH");
    filesToKeep_.clear();
    listing_.clear();
    workingCopyMade_ = false;
    copiedFrom_.reset();
    changes_.clear();

    Database disks(bbs::diskTable(settings_.homeDirectory));
    disks.open();
    try {
        checkDiskFields(disks);
        disks.top();
        if (disks.locate("DISKNAME", diskName_, CaseCompare::ignoreCase))
            throw Error(displayable(diskName_) + ": diskname not found in _DNAMES.DBF");
        driveLetter_ = disks.field("DRIVELETTE").firstChar();
        onLine_ = disks.field("ONLINE").asLong() != 0;
        cdRom_ = disks.field("CDROM").asLong() != 0;
        diskNumber_ = static_cast<short>(disks.field("DISKNUMBER").asLong());
    } catch (...) {
        disks.close();
        throw;
    }
    disks.close();

    directoryPath_ = bbs::directoryPath(driveLetter_, directoryPath_);
    prepareWorkingCopy();
}

// The directory number in a list name (FE000042.DBF: 42): a slot of its own for each list.
static std::uint32_t listNumberOf(const std::string& listName)
{
    std::uint32_t number = 0;
    for (char c : listName.substr(2, 6))
        number = number * 10 + static_cast<std::uint32_t>(static_cast<unsigned char>(c) % 10);
    return number;
}

void AreaDirectory::prepareWorkingCopy()
{
    // The list directory and the sibling names are defined only for names of the form FE000000.DBF; a
    // name with a separator in it would also reach outside DIRFILES.
    if (!bbs::isFileListName(listName_))
        throw Error(displayable(tickArea_) + ": DIRFILE \"" + displayable(listName_) +
                    "\" is not a file list name like FE000001.DBF");

    listDirectory_ = bbs::listDirectory(settings_.homeDirectory, listName_);
    const std::string namedList = listDirectory_ + listName_;   // as DIRFILE spells it
    const std::string workingName = bbs::workingCopyOf(listName_);
    fileList_->setName(listDirectory_ + workingName);

    // Two runs must not both find no working copy and each make one (the second replacing the first
    // under the first's lock): making it is one step among Quillon processes, keyed by the list's
    // number on the tick-area table, which is never replaced. (Lock order: the slot, then the working
    // copy; see lock_order.h.)
    const std::string slotTable = bbs::tickAreaTable(settings_.homeDirectory) + ".DBF";
    SlotLock making(slotTable, listNumberOf(listName_));
    if (making.error() != 0)
        throw SystemError(making.error());
    waitForLockOf(namedList, [&making] { return making.tryAgain(); }, prompt_);
    // Another run may still be working on it: wait for its lock before the copy replaces it. A ready
    // list (".NEW") is another run's finished copy, which that run puts in place itself: its lock is
    // waited for too, so that the copy made now has that run's listing. One a dead run left stays
    // for the next run's recovery, which takes from it only what the list lacks.
    waitForLock(fileList_->fileName(), prompt_);
    waitForLock(listDirectory_ + bbs::readyListOf(listName_), prompt_);
    copyLiveList(namedList, listDirectory_ + workingName);
    workingCopyMade_ = true;

    listName_ = workingName;
    fileList_->open();
    try {
        checkFileListFields(*fileList_, namedList.c_str());
    } catch (const Error&) {
        discardWorkingCopy();
        throw;
    }
    lockTableWaiting(*fileList_, prompt_);
    fileList_->top();
}

// Copies the list and remembers what it was, for the check before the copy replaces it. The copy is
// made under the list's lock when that is free at once (the BBS cannot change the list halfway through
// the copy then); when the BBS holds it, the copy is made all the same, and the check finds the change.
void AreaDirectory::copyLiveList(const std::string& listPath, const std::string& copyPath)
{
    std::optional<FileSnapshot> before;
    {
        const SoleAccess list(listPath, SoleAccess::Lease::notWanted);
        before = list.state() == SoleAccess::State::held ? list.snapshot() : snapshotOf(listPath);
        if (const unsigned long error = dosCopy(listPath, copyPath); error != 0)
            throw SystemError("Can't create temporary file for:\r\n" + displayable(listPath), static_cast<int>(error));
        if (list.state() == SoleAccess::State::held)
            list.outlastModificationTick();
    }
    copiedFrom_ = before;
    stopPoint("list-copied");
}

std::string AreaDirectory::listPath() const
{
    return listDirectory_ + bbs::listOf(listName_);
}

void AreaDirectory::discardWorkingCopy()
{
    fileList_->close();
    // Only a copy this resolution made: a working copy that was there already may be all that is left
    // of a list whose replacement was given up (the list deleted, the rename refused).
    if (workingCopyMade_)
        dosDelete(workingCopyPath());
    workingCopyMade_ = false;
}
