/*
 * Tests writeSortedList by building a source list in a temporary directory from Record values,
 * sorting it into a fresh table of the same structure, and reading the target back as "type:text"
 * lines. A deleted record that reached the target would carry a trailing "*", which no expected
 * result contains. The cases cover header and orphan lines, ties, byte order, deleted records and
 * empty lists, and a list of more than 9999 entries.
 */
#include "sorter/list_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/database.h"
#include "testing/temporary_directory.h"
#include "sorter/file_list.h"

namespace {

using Lines = std::vector<std::string>;

// One record: type, DOSNAME (type 1) or DESCRIPTIO (others), marked deleted or not.
struct Record {
    int type;
    std::string text;
    // Most records are live, so cases name only the deleted ones.
    bool deleted = false;
};

class ListSort : public ::testing::Test {
protected:
    TemporaryDirectory dir;

    // Sorts a list of these records and reads the result back as "type:text".
    Lines sorted(const std::vector<Record>& records)
    {
        Database source(dir / "FE000002.$$$");
        addFileListFields(source);
        source.create();
        for (const Record& r : records) {
            source.appendBlank();
            source.field("ENTRYTYPE").assignLong(r.type);
            // The text goes into DOSNAME for a file entry and into DESCRIPTIO for every other
            // type.
            source.field(r.type == 1 ? "DOSNAME" : "DESCRIPTIO").assign(r.text);
            // The record just appended is the current one, so the mark falls on it after its
            // fields are filled.
            if (r.deleted)
                source.deleteRecord();
        }
        Database target(dir / "FE000002.TMP");
        // writeSortedList refuses two tables whose record widths differ, so the target copies the
        // source's structure.
        target.copyStructure(source);
        target.create();
        writeSortedList(source, target);
        Lines lines;
        for (target.top(); !target.eof(); target.skip()) {
            const bool file = isEntryType(target, EntryType::file);
            std::string text;
            target.field(file ? "DOSNAME" : "DESCRIPTIO").get(text, StripMode::both);
            // The code comes from entryTypeCode, so "1:" marks a file entry whose text is its
            // DOSNAME.
            lines.push_back(std::string(1, entryTypeCode(target)) + ":" + text + (target.isDeleted() ? "*" : ""));
        }
        return lines;
    }
};

TEST_F(ListSort, OrdersEntriesByNameKeepingWhatStandsAboveAndBehindThem)
{
    struct Case {
        const char* what;
        std::vector<Record> records;
        Lines expected;
    } cases[] = {
        {"headers and an orphan stay on top, a middle header goes with the entry above it",
         {{0, "head 1"}, {0, "head 2"}, {2, "orphan"}, {1, "C.ZIP"}, {2, "c2"}, {0, "middle"},
          {1, "A.ZIP"}, {2, "a2"}, {1, "B.ZIP"}, {2, "b2"}},
         {"0:head 1", "0:head 2", "2:orphan", "1:A.ZIP", "2:a2", "1:B.ZIP", "2:b2", "1:C.ZIP", "2:c2", "0:middle"}},
        {"equal names keep their list order",
         {{1, "B.ZIP"}, {2, "first"}, {1, "A.ZIP"}, {1, "B.ZIP"}, {2, "second"}},
         {"1:A.ZIP", "1:B.ZIP", "2:first", "1:B.ZIP", "2:second"}},
        {"names compare as stored bytes: upper case before lower case",
         {{1, "b.zip"}, {1, "B.ZIP"}, {1, "A.ZIP"}},
         {"1:A.ZIP", "1:B.ZIP", "1:b.zip"}},
        {"deleted records are left out; a line behind a deleted entry goes with the live entry above",
         {{0, "head", true}, {0, "kept head"}, {1, "B.ZIP"}, {1, "GONE.ZIP", true}, {2, "gone", true},
          {0, "after gone"}, {1, "A.ZIP"}, {2, "a2"}, {2, "a3", true}},
         {"0:kept head", "1:A.ZIP", "2:a2", "1:B.ZIP", "0:after gone"}},
        {"no entries at all", {{0, "only a header"}, {2, "and a line"}}, {"0:only a header", "2:and a line"}},
        {"an empty list", {}, {}},
        {"every entry deleted", {{1, "A.ZIP", true}, {2, "a", true}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(c.records), c.expected) << c.what;
}

TEST_F(ListSort, SortsListsOfMoreThan9999Entries)
{
    std::vector<Record> records;
    // Names run from "F112000.Z" down to "F100001.Z", all of one width, so byte order is numeric
    // order and every entry must move.
    for (int n = 12000; n > 0; --n)
        records.push_back({1, "F" + std::to_string(100000 + n) + ".Z"});
    const Lines lines = sorted(records);
    ASSERT_EQ(lines.size(), 12000u);
    // The smallest name comes first even though it was written last.
    EXPECT_EQ(lines.front(), "1:F100001.Z");
    EXPECT_EQ(lines.back(), "1:F112000.Z");
}

}  // namespace
