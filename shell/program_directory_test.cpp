/*
 * Checks programDirectoryOf against a table of paths, each paired with the directory expected
 * before its last separator.
 */
#include "shell/program_directory.h"

#include <gtest/gtest.h>

TEST(ProgramDirectory, IsEverythingBeforeTheLastSeparator)
{
    struct Case { const char* path; const char* directory; } cases[] = {
        {"/usr/local/bbs/quillon", "/usr/local/bbs"},
        {"build/demo/prog/quillon", "build/demo/prog"},
        {"./quillon", "."},
        {"quillon", ""},                      // found through PATH: the current directory stays
        {"/quillon", "/"},
        {"D:\\BBS\\UTIL\\PROG.EXE", "D:\\BBS\\UTIL"},
        {"prog\\util/quillon", "prog\\util"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(programDirectoryOf(c.path), c.directory) << c.path;
}
