// Damaged tables on purpose: truncated files and flipped bits fed to open, navigation, reading and a
// few writes. Each must end in a DatabaseError or a sane read; this executable is built with the
// address and undefined-behaviour sanitizers, so a crash, an overrun or UB fails it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "errors/error.h"
#include "testing/temporary_directory.h"
#include "xbase/table.h"

namespace xbase {
namespace {

using Bytes = std::vector<char>;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything a reader does with a table; returns how many field bytes it saw.
std::size_t exercise(const std::string& path, bool write)
{
    std::size_t seen = 0;
    auto table = Table::open(path);
    auto readRecord = [&] {
        for (std::size_t i = 0; i < table->layout().size(); ++i) {
            const FieldInfo& f = table->layout()[i];
            for (int k = 0; k < f.length; ++k) seen += static_cast<unsigned char>(table->recordBuffer()[f.offset + k]) != 0;
            if (f.type == 'M') {
                try {
                    seen += table->memo(static_cast<int>(i)).size();
                } catch (const DatabaseError&) {
                    // a damaged memo is reported for that memo; the walk goes on
                }
            }
        }
    };
    for (table->top(); !table->eof(); table->skip(1)) readRecord();
    for (table->bottom(); !table->bof() && !table->eof(); table->skip(-1)) readRecord();
    table->go(table->recordCount() / 2 + 1);
    readRecord();
    if (write && table->writable()) {
        table->top();
        if (!table->eof() && !table->layout().empty()) {
            table->setChanged();
            table->recordBuffer()[table->layout()[0].offset] = 'Z';
            table->deleteRecord();
        }
        table->appendBlank();
        table->pack();
        readRecord();
    }
    table->close();
    return seen;
}

class FuzzTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string dbf = dir / "T.DBF";
    std::string fpt = dir / "T.FPT";

    // One damaged variant: a DatabaseError or a sane pass, nothing else.
    void feed(const Bytes& table, const Bytes& memo, const std::string& what, bool write = false)
    {
        writeFile(dbf, table);
        writeFile(fpt, memo);
        try {
            exercise(dbf, write);
        } catch (const DatabaseError& e) {
            EXPECT_FALSE(e.message().empty()) << what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": not a DatabaseError: " << e.what();
        }
    }
};

const Bytes& fixtureTable()
{
    static const Bytes bytes = readFile("testdata/foxmemo.dbf");
    return bytes;
}

const Bytes& fixtureMemo()
{
    static const Bytes bytes = readFile("testdata/foxmemo.fpt");
    return bytes;
}

TEST_F(FuzzTest, TheFixtureItselfReads)
{
    ASSERT_EQ(fixtureTable().size(), 260u);
    writeFile(dbf, fixtureTable());
    writeFile(fpt, fixtureMemo());
    EXPECT_GT(exercise(dbf, false), 0u);
}

TEST_F(FuzzTest, TruncatedTablesAndMemos)
{
    for (std::size_t n = 0; n < fixtureTable().size(); ++n)
        feed(Bytes(fixtureTable().begin(), fixtureTable().begin() + n), fixtureMemo(), "table cut at " + std::to_string(n));
    for (std::size_t n = 0; n < fixtureMemo().size(); n += 3)
        feed(fixtureTable(), Bytes(fixtureMemo().begin(), fixtureMemo().begin() + n), "memo cut at " + std::to_string(n));
}

TEST_F(FuzzTest, EveryBitOfTheHeaderFlipped)
{
    const Bytes& good = fixtureTable();
    for (std::size_t at = 0; at < 194; ++at)
        for (int bit = 0; bit < 8; ++bit) {
            Bytes damaged = good;
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
            feed(damaged, fixtureMemo(), "bit " + std::to_string(bit) + " of byte " + std::to_string(at), at % 7 == 0);
        }
}

TEST_F(FuzzTest, RandomDamageAnywhere)
{
    std::mt19937 random(20240309);
    for (int round = 0; round < 1500; ++round) {
        Bytes table = fixtureTable(), memo = fixtureMemo();
        Bytes& target = round % 3 == 2 ? memo : table;
        int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; ++i) target[random() % target.size()] = static_cast<char>(random());
        if (round % 5 == 0) target.resize(random() % (target.size() + 1));
        feed(table, memo, "round " + std::to_string(round), round % 4 == 0);
    }
}

TEST_F(FuzzTest, HugeCountsAndLengthsInTheHeader)
{
    struct Case {
        std::size_t at;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {4, {0xFF, 0xFF, 0xFF, 0xFF}},   // record count
        {4, {0x00, 0x00, 0x00, 0x80}},
        {8, {0xFF, 0xFF}},               // header length
        {10, {0xFF, 0xFF}},              // record length
        {10, {0x01, 0x00}},
        {32 + 16, {0xFF}},               // a field length
        {32 * 5 + 16, {0x00}},           // the memo field's length
    };
    for (const Case& c : cases) {
        Bytes damaged = fixtureTable();
        for (std::size_t i = 0; i < c.bytes.size(); ++i) damaged[c.at + i] = static_cast<char>(c.bytes[i]);
        feed(damaged, fixtureMemo(), "bytes at " + std::to_string(c.at), true);
    }
}

}  // namespace
}  // namespace xbase
