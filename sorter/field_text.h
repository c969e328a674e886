#pragma once
// Every string the sorter reads from a table is trimmed of blanks at both ends.
#include <string>

#include "data/database.h"

inline std::string trimmedField(Database& table, const char* name)
{
    std::string text;
    table.field(name).get(text, StripMode::both);
    return text;
}
