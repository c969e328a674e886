/*
 * Helpers for the file-list record layout: reading the entry-type code, copying raw record images
 * and rounding byte sizes to kilobytes.
 */
#include "sorter/file_list.h"

#include <cstring>

#include "data/database.h"

char entryTypeCode(Database& list)
{
    // Index 1 is the second stored character of the two-character field.
    return list.field("ENTRYTYPE").charAt(1);
}

std::size_t entryTypeCodeOffset(Database& list)
{
    return static_cast<std::size_t>(list.field("ENTRYTYPE").contents() - list.recordBuffer()) + 1;
}

void addFileListFields(Database& list)
{
    list.addField("ENTRYTYPE", 'N', 2, 0);
    list.addField("DOSNAME", 'C', 12, 0);
    list.addField("SIZE", 'N', 4, 0);
    list.addField("DATE", 'D', 8, 0);
    list.addField("DESCRIPTIO", 'C', 76, 0);
    list.addField("DLCOUNT", 'N', 3, 0);
}

void copyRecordImage(Database& source, Database& target)
{
    // Copies the target's record width, so both tables must have the same layout.
    std::memcpy(target.recordBuffer(), source.recordBuffer(), target.recordWidth());
    target.setChanged();
}

long kilobytesOf(unsigned long long bytes)
{
    // Rounds up: 0 bytes is 0, 1024 bytes is 1, 1025 bytes is 2.
    return static_cast<long>((bytes + 1023) / 1024);
}
