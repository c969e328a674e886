/*
 * Tests node encoding and the tree editor. The node tests encode known leaves and compare bytes,
 * check that shared prefixes stop before padding blanks, and check that inconsistent page headers
 * are refused. The tree tests run random inserts and removals against a std::set model on a
 * one-tag index file. A final test checks that pages staged and then discarded never reach the
 * file.
 */
#include "xbase/cdx/tag_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "errors/error.h"
#include "testing/empty_index.h"
#include "xbase/cdx/tag_header.h"
#include <unistd.h>

namespace xbase::cdx {
namespace {

TEST(CdxNode, LeafMatchesTheWorkedExampleByteForByte) {
    Node leaf;
    leaf.root = true;
    // The trailing blank of "ABC.ZIP " is not stored. Keys are placed from the page end backwards,
    // so the last 8 bytes hold "X" followed by the first key's seven bytes.
    leaf.entries = {{"ABC.ZIP ", 1, 0}, {"X       ", 2, 0}};
    Page page(pageSize);
    ASSERT_TRUE(encodeNode(leaf, 8, ' ', page.data()));
    const unsigned char head[] = {0x03, 0x00, 0x02, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                  0xda, 0x01, 0xff, 0xff, 0x00, 0x00, 0x0f, 0x0f, 0x10, 0x04, 0x04, 0x03,
                                  0x01, 0x00, 0x10, 0x02, 0x00, 0x70};
    EXPECT_EQ(Page(page.begin(), page.begin() + sizeof head), Page(head, head + sizeof head));
    EXPECT_EQ(std::string(page.end() - 8, page.end()), "XABC.ZIP");
    const Node back = decodeNode(page.data(), 8, ' ');
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].key, "X       ");
    EXPECT_EQ(back.entries[1].recno, 2u);
}

TEST(CdxNode, SharedPrefixNeverReachesIntoPadding) {
    // "ALLEN" then "ALLEN JR": sharing six bytes would rebuild the blank from the first key's padding.
    Node leaf;
    leaf.entries = {{"ALLEN     ", 1, 0}, {"ALLEN JR  ", 2, 0}, {"ALLEN JR  ", 3, 0}, {"          ", 4, 0}};
    Page page(pageSize);
    ASSERT_TRUE(encodeNode(leaf, 10, ' ', page.data()));
    // Assembles the second entry's three packed bytes little-endian. The test reads its duplicate
    // count from bits 16 to 19.
    const std::uint32_t second = page[leaf::entries + 3] | page[leaf::entries + 4] << 8 | page[leaf::entries + 5] << 16;
    EXPECT_EQ((second >> 16) & 0xF, 5u);   // dup stops at the end of "ALLEN"
    const Node back = decodeNode(page.data(), 10, ' ');
    for (size_t i = 0; i < leaf.entries.size(); ++i) EXPECT_EQ(back.entries[i].key, leaf.entries[i].key);
}

TEST(CdxNode, DamagedPagesAreRefused) {
    Page page(pageSize, 0);
    // The first header gives a record-number width and zero count widths that do not add up to the
    // 3-byte entry size.
    putLE16(page.data(), node::leafBit);
    putLE16(page.data() + node::keyCount, 3);
    page[leaf::entryBytes] = 3;
    page[leaf::recnoBits] = 16;   // 16 + 0 + 0 bits != 24
    EXPECT_THROW(decodeNode(page.data(), 10, ' '), DatabaseError);
    putLE16(page.data(), 0);      // interior with more entries than fit
    putLE16(page.data() + node::keyCount, 200);
    EXPECT_THROW(decodeNode(page.data(), 10, ' '), DatabaseError);
}

// A one-tag index with an empty tree: the tag's header at 0x600, its root at 0xA00.
std::string emptyIndex(int keyLength) { return emptyIndexImage({{"T", "name", keyLength}}); }

// Runs two key lengths, 6 and 40. Keys of 1 to 5 letters from A to C produce many equal keys under
// distinct record numbers, which exercises ordering by record number and repeated splits and
// merges.
TEST(TagTree, RandomInsertsAndRemovalsKeepAWellFormedTree) {
    const auto path = std::filesystem::temp_directory_path() / ("cdx_tree_" + std::to_string(::getpid()) + ".cdx");
    for (int keyLength : {6, 40}) {
        std::ofstream(path, std::ios::binary) << emptyIndex(keyLength);
        CdxFile file(path.string());
        // Seeding by key length makes every run repeat the same sequence of operations.
        std::mt19937 rnd(keyLength);
        std::set<std::pair<std::string, std::uint32_t>> model;
        std::uint32_t nextRecno = 1;
        for (int round = 0; round < 30; ++round) {
            // A fresh TagTree is made each round over the same CdxFile. The tree keeps no state
            // between calls beyond what is on the pages.
            TagTree tree(file, 0x600, keyLength, ' ');
            for (int i = 0; i < 200; ++i) {
                const bool removing = !model.empty() && rnd() % 3 == 0;
                if (removing) {
                    auto it = model.begin();
                    std::advance(it, rnd() % model.size());
                    EXPECT_TRUE(tree.remove({it->first, it->second, 0}));
                    model.erase(it);
                } else {
                    std::string key(size_t(keyLength), ' ');
                    const int used = 1 + int(rnd() % std::min(keyLength, 5));
                    for (int k = 0; k < used; ++k) key[size_t(k)] = char('A' + rnd() % 3);
                    // Record numbers beyond 2^16 make some leaves use wider entries.
                    const std::uint32_t recno = round > 20 ? 70000 + nextRecno++ : nextRecno++;
                    tree.insert({key, recno, 0});
                    model.emplace(key, recno);
                }
            }
            // Round 25 removes every entry, which drives the root back to an empty leaf. Later
            // rounds then regrow the tree from it.
            if (round == 25) {   // empty the tree completely once, then grow it again
                for (const auto& [key, recno] : model) EXPECT_TRUE(tree.remove({key, recno, 0}));
                model.clear();
            }
            file.commit();
            // The root is read again from the directory because splits move it. readAllEntries
            // also checks ordering and parent keys, so a malformed tree fails here even when its
            // contents match.
            const auto entries = readAllEntries(file, readTagDirectory(file).at(0).root, keyLength, ' ');
            std::vector<std::pair<std::string, std::uint32_t>> got;
            for (const NodeEntry& e : entries) got.emplace_back(e.key, e.recno);
            // The std::set iterates by key, then record number, which is the order the tree must
            // keep.
            ASSERT_EQ(got, std::vector(model.begin(), model.end())) << "round " << round;
            EXPECT_FALSE(tree.remove({"nothing", 1, 0}));
        }
    }
    std::filesystem::remove(path);
}

// 500 inserts force splits and new pages. After discard(), an unchanged file size and an empty
// tree at the original root show that no staged page was written.
TEST(TagTree, StagedPagesReachTheDiskOnlyOnCommit) {
    const auto path = std::filesystem::temp_directory_path() / ("cdx_stage_" + std::to_string(::getpid()) + ".cdx");
    std::ofstream(path, std::ios::binary) << emptyIndex(8);
    const auto before = std::filesystem::file_size(path);
    {
        CdxFile file(path.string());
        TagTree tree(file, 0x600, 8, ' ');
        for (std::uint32_t r = 1; r <= 500; ++r) tree.insert({std::to_string(r * 7919 % 100000) + "      ", r, 0});
        file.discard();
    }
    EXPECT_EQ(std::filesystem::file_size(path), before);
    CdxFile reopened(path.string());
    EXPECT_TRUE(readAllEntries(reopened, 0xA00, 8, ' ').empty());
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace xbase::cdx
