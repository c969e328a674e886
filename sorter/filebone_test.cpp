/*
 * Runs scanFilebone over short lists, one case at a time, and checks the description found or its
 * absence: keyword case, tabs, CRLF endings, inner blanks, a missing description, a near-miss
 * keyword or tag, the first of several matches, and an empty list.
 */
#include "sorter/filebone.h"

#include <gtest/gtest.h>
#include <sstream>

TEST(Filebone, FindsTheDescriptionOfTheFirstMatchingAreaLine)
{
    // "bigdata" finds nothing because only the line's tag is upper-cased, never the name asked
    // for.
    struct Case { const char* list; const char* name; std::optional<std::string> description; } cases[] = {
        {"Area BIGDATA 0 ! Large data sets\r\n", "BIGDATA", "Large data sets"},
        {"AREA BIGDATA 0 !   keeps  inner  blanks   \n", "BIGDATA", "keeps  inner  blanks"},
        {"area bigdata 0 ! lower case tag\n", "BIGDATA", "lower case tag"},
        {"AREA BIGDATA 0 ! upper case only\n", "bigdata", std::nullopt},
        {"AREA BIGDATA 0\n", "BIGDATA", ""},
        {"\n\n   \t AREA\tBIGDATA\t0\t!\tTabbed\n", "BIGDATA", "Tabbed"},
        {"AREAS BIGDATA 0 ! wrong keyword\n", "BIGDATA", std::nullopt},
        {"AREA BIGDATAX 0 ! longer tag\nAREA BIGDATA 0 ! second line\nAREA BIGDATA 0 ! third\n", "BIGDATA",
         "second line"},
        {"", "BIGDATA", std::nullopt},
    };
    for (const Case& c : cases) {
        std::istringstream list(c.list);
        EXPECT_EQ(scanFilebone(list, c.name), c.description) << c.list;
    }
}
