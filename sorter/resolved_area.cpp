#include "sorter/resolved_area.h"

#include "errors/error.h"
#include "errors/displayable.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/table_fields.h"

ResolvedArea resolveArea(Database& tickAreas, const std::string& homeDirectory)
{
    ResolvedArea area;
    area.tickAreaRecord = tickAreas.recordNumber();
    area.tickArea = trimmedField(tickAreas, "TICKAREA");
    area.diskName = trimmedField(tickAreas, "DISKNAME");
    area.listName = trimmedField(tickAreas, "DIRFILE");
    const std::string dirPath = trimmedField(tickAreas, "DIRPATH");

    Database disks(bbs::diskTable(homeDirectory));   // closed when it goes, also on a failure
    disks.open();
    checkDiskFields(disks);
    disks.top();
    if (disks.locate("DISKNAME", area.diskName, CaseCompare::ignoreCase))
        throw Error(displayable(area.diskName) + ": diskname not found in _DNAMES.DBF");
    area.driveLetter = disks.field("DRIVELETTE").firstChar();
    disks.close();

    area.directoryPath = bbs::directoryPath(area.driveLetter, dirPath);
    // The list directory and the sibling names are defined only for names of the form FE000000.DBF; a
    // name with a separator in it would also reach outside DIRFILES.
    if (!bbs::isFileListName(area.listName))
        throw Error(displayable(area.tickArea) + ": DIRFILE \"" + displayable(area.listName) +
                    "\" is not a file list name like FE000001.DBF");
    area.listDirectory = bbs::listDirectory(homeDirectory, area.listName);
    return area;
}
