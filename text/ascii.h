#pragma once
// ASCII letter case, whatever the locale says. Names in the tables (field names, DOSNAME, area and
// disk names) and the parts of OS/2 paths change case in a-z and A-Z only; every other byte (code
// page 437, UTF-8) stays as it is.
#include <string>

inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string upperCase(std::string text)
{
    for (char& c : text) c = asciiUpper(c);
    return text;
}
