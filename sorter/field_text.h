#pragma once
// Text as the sorter reads and compares it.
#include <string>

#include "data/database.h"

// Every string the sorter reads from a table is trimmed of blanks at both ends.
inline std::string trimmedField(Database& table, const char* name)
{
    std::string text;
    table.field(name).get(text, StripMode::both);
    return text;
}

// Names in the BBS's tables and lists are upper case; only a-z change, whatever the locale says.
inline std::string upperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
