#pragma once
// Text as the sorter reads and compares it.
#include <string>

#include "data/database.h"
#include "text/ascii.h"   // upperCase: names in the BBS's tables and lists are upper case

// Every string the sorter reads from a table is trimmed of blanks at both ends.
inline std::string trimmedField(Database& table, const char* name)
{
    std::string text;
    table.field(name).get(text, StripMode::both);
    return text;
}
