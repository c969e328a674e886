/*
 * Checks that an open table holds each field a sort run reads, with the expected type and width,
 * and throws DatabaseError naming the table, the field and the mismatch when it does not. Each
 * public check hands checkFields one table's list of FieldRule entries. checkFields looks each
 * field up, turning the lookup's own DatabaseError into a "missing" message, then compares type
 * before width. The first failing rule ends the check.
 */
#include "sorter/table_fields.h"

#include <initializer_list>
#include <string>

#include "data/database.h"
#include "errors/displayable.h"
#include "errors/error.h"

namespace {

// One expected field: a type of 0 accepts any type, and a maximumWidth of 0 sets no upper bound.
// So {"DATE", 'D', 8, 8} demands exactly 8 characters and {"SIZE", 'N', 1, 0} demands at least 1.
struct FieldRule {
    const char* name;
    char type;        // as DataField::type() reports it; 0: any type
    int minimumWidth;
    int maximumWidth; // 0: no limit
};

std::string typeName(char type)
{
    return std::string(1, type);
}

void checkFields(Database& table, const char* shownName, std::initializer_list<FieldRule> rules)
{
    // The table is named by shownName when one is given, else by its own file name.
    const std::string shown = displayable(shownName != nullptr ? shownName : table.fileName());
    for (const FieldRule& rule : rules) {
        DataField* field = nullptr;
        try {
            field = &table.field(rule.name);
        } catch (const DatabaseError&) {
            throw DatabaseError(shown + ": field " + rule.name + " is missing.");
        }
        if (rule.type != 0 && field->type() != rule.type)
            throw DatabaseError(shown + ": field " + rule.name + " is of type " + typeName(field->type()) +
                                ", not " + typeName(rule.type) + ".");
        const int width = field->length();
        if (width < rule.minimumWidth || (rule.maximumWidth != 0 && width > rule.maximumWidth)) {
            // The wanted text, traced: DOSNAME {12, 0} at width 8 gives "8 characters wide, not 12
            // or more."; ENTRYTYPE {2, 2} at width 3 gives "not 2."; a rule {1, 5} would give "not
            // 1 to 5."
            std::string wanted = std::to_string(rule.minimumWidth);
            if (rule.maximumWidth == 0)
                wanted += " or more";
            else if (rule.maximumWidth != rule.minimumWidth)
                wanted += " to " + std::to_string(rule.maximumWidth);
            throw DatabaseError(shown + ": field " + rule.name + " is " + std::to_string(width) +
                                " characters wide, not " + wanted + ".");
        }
    }
}

}  // namespace

void checkFileListFields(Database& list, const char* shownName)
{
    // The entry type is read as the second of exactly two characters; names are 8.3 names.
    checkFields(list, shownName,
                {{"ENTRYTYPE", 'N', 2, 2}, {"DOSNAME", 'C', 12, 0}, {"SIZE", 'N', 1, 0}, {"DATE", 'D', 8, 8},
                 {"DESCRIPTIO", 'C', 1, 0}, {"DLCOUNT", 'N', 1, 0}});
}

void checkTickAreaFields(Database& tickAreas)
{
    checkFields(tickAreas, nullptr,
                {{"TICKAREA", 'C', 1, 0}, {"DISKNAME", 'C', 1, 0}, {"DIRPATH", 'C', 1, 0}, {"DIRFILE", 'C', 12, 0}});
}

void checkDiskFields(Database& disks)
{
    checkFields(disks, nullptr,
                {{"DISKNAME", 'C', 1, 0}, {"DRIVELETTE", 'C', 1, 0}, {"ONLINE", 0, 1, 0}, {"CDROM", 0, 1, 0},
                 {"DISKNUMBER", 'N', 1, 0}});
}

void checkGlobalSettingsFields(Database& settings)
{
    checkFields(settings, nullptr, {{"HIGHDIR", 'N', 1, 0}});
}

void checkFileAreaFields(Database& areas)
{
    checkFields(areas, nullptr,
                {{"DIRFILE", 'C', 12, 0}, {"DISKNAME", 'C', 1, 0}, {"DIRPATH", 'C', 1, 0}, {"DIRDESC", 'C', 1, 0}});
}
