/*
 * Checks matchesWildcard against a table of pattern, name and expected result, and names the
 * failing pair in the message.
 */
#include "data/platform/wildcard.h"

#include <gtest/gtest.h>

namespace {

// The cases cover the ".*" fallback, ASCII case folding, '?' needing exactly one character,
// backing up across several stars, an empty name, a long name that never matches, and bytes above
// 0x7F, which compare without folding.
TEST(Wildcard, Os2Convention) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "FILE.ZIP", true},
        {"*.*", "README", true},            // "*.*" takes names without an extension too
        {"*.*", "archive.tar.gz", true},
        {"*", "x", true},
        {"*.ZIP", "file.zip", true},        // case ignored
        {"*.zip", "FILE.ZIP", true},
        {"*.ZIP", "file.zipx", false},
        {"*.ZIP", "README", false},
        {"FILE?.ZIP", "FILE1.ZIP", true},
        {"FILE?.ZIP", "FILE.ZIP", false},   // '?' is exactly one character
        {"README.*", "README", true},
        {"README.*", "readme.txt", true},
        {"README.*", "READMEX", false},
        {"A*B*C", "AxxBxxC", true},
        {"A*B*C", "AxxBxx", false},
        {"A*B*C", "ABCBC", true},
        {"FILE.ZIP", "file.zip", true},
        {"FILE.ZIP", "file.zi", false},
        {"?", "", false},
        {"*A", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
        {"\x82*.TXT", "\x82t.txt", true},   // bytes beyond ASCII compare as they are
        {"\x82*.TXT", "\x90t.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
    }
}

}  // namespace
