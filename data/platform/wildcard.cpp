/*
 * Matches file names against OS/2-style patterns. globMatches makes one pass over the name and
 * backs up only to the most recent '*'. matchesWildcard calls it first and, only when that fails,
 * tries again without a trailing ".*" for a name that has no dot.
 */
#include "data/platform/wildcard.h"

namespace {

// Only A to Z are folded, so bytes above 0x7F compare unchanged whatever the locale.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Greedy matching that backs up to the last '*': linear in practice, no recursion on hostile names.
bool globMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character. For "A*B" against "AxB", 'B'
            // fails against 'x', so n moves to 2 and then 'B' matches.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    if (globMatches(pattern, name)) {
        return true;
    }
    bool endsInDotStar = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
    return endsInDotStar && name.find('.') == std::string_view::npos &&
           globMatches(pattern.substr(0, pattern.size() - 2), name);
}
