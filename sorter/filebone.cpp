/*
 * Looks up an area's description in a filebone list, one line at a time. A line counts when its
 * first blank- or tab-separated word is AREA in any case and its second, upper-cased, equals the
 * name asked for. nextWord moves a position shared across its calls, so the words are read in
 * order. The third and fourth words are skipped, and the rest of the line, trimmed, is returned.
 */
#include "sorter/filebone.h"

#include <algorithm>

#include "sorter/field_text.h"

namespace {

// The carriage return is a blank here, so a CRLF line read by getline does not keep it.
constexpr const char* whiteSpace = " \t\r";

// The next word from `position` on; `position` ends just behind it.
std::string nextWord(const std::string& line, std::size_t& position)
{
    const std::size_t start = line.find_first_not_of(whiteSpace, position);
    if (start == std::string::npos) {
        position = line.size();
        return {};
    }
    // find_first_of gives npos when the word runs to the end of the line, and min turns that into
    // the line's length.
    const std::size_t end = std::min(line.find_first_of(whiteSpace, start), line.size());
    position = end;
    return line.substr(start, end - start);
}

std::string trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(whiteSpace);
    if (start == std::string::npos)
        return {};
    // For "  ab c " the start is 2 and the last non-blank is at 5, so 4 characters give "ab c".
    return text.substr(start, text.find_last_not_of(whiteSpace) - start + 1);
}

}  // namespace

std::optional<std::string> scanFilebone(std::istream& list, const std::string& name)
{
    std::string line;
    while (std::getline(list, line)) {
        std::size_t position = 0;
        if (upperCase(nextWord(line, position)) != "AREA")
            continue;
        if (upperCase(nextWord(line, position)) != name)
            continue;
        // When the line runs out, position is left at its length and the description comes out
        // empty.
        nextWord(line, position);
        nextWord(line, position);
        return trimmed(line.substr(position));
    }
    return std::nullopt;
}
