#pragma once
// The FidoNet filebone lists (filebone.na, filebone.no): one area per line,
//   AREA tag word3 word4 description text up to the end of the line
// with the keyword in any case; words are separated by blanks or tabs.
#include <istream>
#include <optional>
#include <string>

// The description of the first line whose keyword is AREA and whose tag, turned to upper case, equals
// `name` exactly; trimmed at both ends, empty when the line has fewer than four words.
std::optional<std::string> scanFilebone(std::istream& list, const std::string& name);
