// Real tables other programs wrote: each opens and reads in full, or is refused with a FormatError
// that names it. The files live outside the project; without them the tests skip.
#include <gtest/gtest.h>

#include <filesystem>

#include "xbase/errors.h"
#include "xbase/table.h"

namespace xbase {
namespace {

const std::string kCorpus = "/work/shared/corpus/";

enum class Outcome { writable, readOnly, refused };

struct Expected {
    const char* file;
    Outcome outcome;
    long records;           // as the header counts them (deleted included)
    bool productionIndex;
    bool memos;             // memo texts this engine reads
};

const Expected kFiles[] = {
    {"dbase_03.dbf", Outcome::writable, 14, false, false},
    {"dbase_03_cyrillic.dbf", Outcome::writable, 2, false, false},
    {"polygon.dbf", Outcome::writable, 1, false, false},           // no fields at all
    {"rooms.dbf", Outcome::writable, 42, true, false},               // ends its descriptors with LF
    {"dbase_f5.dbf", Outcome::writable, 975, false, true},
    {"dbase_83.dbf", Outcome::readOnly, 67, false, false},          // its DBT memo format is not read
    {"dbase_83_missing_memo.dbf", Outcome::readOnly, 67, false, false},
    {"dbase_8b.dbf", Outcome::readOnly, 10, false, false},
    {"dbase_30.dbf", Outcome::readOnly, 34, true, true},
    {"afox5.dbf", Outcome::readOnly, 2, false, true},
    {"dbase_31.dbf", Outcome::readOnly, 77, true, false},
    {"dbase_32.dbf", Outcome::readOnly, 1, false, false},
    {"cp1251.dbf", Outcome::readOnly, 4, true, false},
    {"calls.dbf", Outcome::readOnly, 16, true, true},
    {"contacts.dbf", Outcome::readOnly, 5, true, true},
    {"mazovia.dbf", Outcome::readOnly, 2, false, false},            // flag bytes 0x00: read as deleted
    {"dbase_02.dbf", Outcome::refused, 0, false, false},            // FoxBASE header
    {"dbase_8c.dbf", Outcome::refused, 0, false, false},            // dBase 7
    {"FOXPRO-DB-TEST.DBC", Outcome::refused, 0, false, false},      // its memos are in a .DCT
};

bool isMemo(char type) { return type == 'M' || type == 'G' || type == 'W'; }

class CorpusTest : public ::testing::TestWithParam<Expected> {};

TEST_P(CorpusTest, OpensAndReadsOrIsRefusedCleanly)
{
    const Expected& e = GetParam();
    std::string path = kCorpus + e.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the corpus is not here: " << path;

    if (e.outcome == Outcome::refused) {
        try {
            Table::open(path);
            FAIL() << e.file << " opened";
        } catch (const FormatError& error) {
            EXPECT_NE(error.message().find(path), std::string::npos) << error.message();
        }
        return;
    }
    auto table = Table::open(path);
    if (e.outcome == Outcome::readOnly) {
        EXPECT_FALSE(table->writable());
    }
    EXPECT_EQ(table->recordCount(), e.records);
    EXPECT_EQ(table->hasProductionIndex(), e.productionIndex);
    long seen = 0, memos = 0;
    for (table->top(); !table->eof(); table->skip(1)) {
        ++seen;
        if (!e.memos) continue;
        for (std::size_t i = 0; i < table->layout().size(); ++i)
            if (isMemo(table->layout()[i].type) && !table->memo(static_cast<int>(i)).empty()) ++memos;
    }
    EXPECT_EQ(seen, e.records);
    if (e.memos) {
        EXPECT_GT(memos, 0);
    }
    table->close();
}

INSTANTIATE_TEST_SUITE_P(RealFiles, CorpusTest, ::testing::ValuesIn(kFiles), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.file)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

}  // namespace
}  // namespace xbase
