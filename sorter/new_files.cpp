/*
 * Reads, for the new-files report, what the BBS's tables hold about placed files. A file's date
 * and description lines are sliced out of saved record images at the field offsets of an open
 * list. An area's DIRDESC is found by scanning file-area tables: the table for new areas first,
 * then every other .DBF in the areas directory. A table that fails to open or read costs only its
 * own description.
 */
#include "sorter/new_files.h"

#include <strings.h>

#include "data/database.h"
#include "data/file_helpers.h"
#include "data/platform/file_services.h"
#include "data/platform/host_path.h"
#include "errors/error.h"
#include "sorter/bbs_paths.h"
#include "sorter/field_text.h"
#include "sorter/sorter_settings.h"

namespace {

// The field's offset is taken from the live record buffer and applied to the image. For example,
// DATE at offset 30 with width 8 needs 38 bytes, so a 35-byte image of another layout yields an
// empty string instead of a read past its end.
std::string fieldOf(Database& list, const std::string& image, const std::string& name)
{
    DataField& field = list.field(name);
    const auto at = static_cast<std::size_t>(field.contents() - list.recordBuffer());
    const auto width = static_cast<std::size_t>(field.length());
    return at + width <= image.size() ? image.substr(at, width) : std::string();
}

// DIRDESC of the record of `table` whose DIRFILE is listName, if there is one.
bool describedIn(const std::string& table, const std::string& listName, std::string& description)
{
    // Any Error from opening or walking the table is caught below, so an unreadable table simply
    // reports no match. Deleted records are passed over.
    try {
        Database areas(table);
        areas.open();
        for (areas.top(); !areas.eof(); areas.skip()) {
            if (strcasecmp(trimmedField(areas, "DIRFILE").c_str(), listName.c_str()) == 0 && !areas.isDeleted()) {
                DataField& field = areas.field("DIRDESC");
                // The whole field width is copied, trailing blanks included, and only on a match,
                // so a failed search leaves `description` untouched.
                description.assign(field.contents(), static_cast<std::size_t>(field.length()));
                areas.close();
                return true;
            }
        }
        areas.close();
    } catch (const Error&) {
        // Not a file-area table, or unreadable: the report goes without this description.
    }
    return false;
}

}  // namespace

ReportedFile reportedFile(Database& list, const std::string& name, std::uint64_t size,
                          const std::vector<std::string>& images)
{
    ReportedFile file;
    file.name = name;
    file.size = size;
    // The date comes from the first image alone, the file record; every image, continuation lines
    // included, adds one description line.
    if (!images.empty())
        file.date = fieldOf(list, images.front(), "DATE");
    for (const std::string& image : images)
        file.description.push_back(fieldOf(list, image, "DESCRIPTIO"));
    return file;
}

std::string areaDescription(const SorterSettings& settings, const std::string& listName)
{
    const std::string areasDirectory = bbs::areasDirectory(settings.homeDirectory);
    const std::string first = bbs::fileAreaTable(areasDirectory, settings.newAreaFileArea);
    std::string description;
    if (describedIn(first, listName, description))
        return description;
    int error = 0;
    // When the search cannot start, `search` is empty, the loop does not run and the empty
    // description is returned.
    auto search = fileServices().search(toHostPath(areasDirectory), "*.DBF", error);
    FoundFile found;
    while (search && search->next(found)) {
        const std::string table = areasDirectory + found.name;
        // The table tried first is skipped here by a case-blind comparison of full paths.
        if (strcasecmp(table.c_str(), first.c_str()) != 0 && describedIn(table, listName, description))
            return description;
    }
    return description;
}
