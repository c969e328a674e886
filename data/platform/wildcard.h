#pragma once
// File name patterns in the OS/2 convention, as a directory search takes them.
//   '*' matches any run of characters (none included), '?' exactly one character;
//   letters compare without regard to ASCII case;
//   a pattern ending in ".*" also matches a name without any dot, as long as the part in front of the
//   ".*" matches the whole name: "*.*" matches every name, "README.*" matches "README".
#include <string_view>

bool matchesWildcard(std::string_view pattern, std::string_view name);
