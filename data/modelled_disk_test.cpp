/*
 * Checks that a ModelledDisk, installed as both the file services and the table files, keeps every
 * change a placement makes in memory while the real disk stays the same. A snapshot taken after
 * SetUp is compared with one taken at the end, and the model's reports of directories made, files
 * gone and files written are checked against the steps taken. Further tests cover the lock between
 * two openings of one modelled table, the size and time of a moved file, tables with an index or
 * memo companion, and read-only table files that refuse all changes.
 */
#include "data/modelled_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "data/platform/system_file_services.h"
#include "errors/error.h"
#include "testing/temporary_directory.h"
#include "xbase/cdx/production_index.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;

// The two-field layout that every list table in these tests is made with.
const xbase::RecordLayout kList{{"DOSNAME", 'C', 0, 12, 0}, {"SIZE", 'N', 0, 4, 0}};

// Every file's bytes and modification time, and every directory, below root.
std::map<std::string, std::string> snapshot(const std::string& root)
{
    std::map<std::string, std::string> tree;
    // Keys are relative to root, so two snapshots of one directory compare equal only when no
    // entry was added, removed or changed in mode, time or content.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // lstat reports a symlink as itself rather than what it points at; a directory gets mode
        // and time only, and its time changes when entries are made or removed in it.
        struct stat facts {};
        ::lstat(entry.path().c_str(), &facts);
        // Nanoseconds are kept so that a rewrite within the same second still shows as a change.
        std::string state = std::to_string(facts.st_mode) + " " + std::to_string(facts.st_mtim.tv_sec) + "." +
                            std::to_string(facts.st_mtim.tv_nsec);
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            state += " " + bytes.str();
        }
        tree[fs::relative(entry.path(), root).string()] = state;
    }
    return tree;
}

std::vector<std::string> searchNames(FileServices& services, const std::string& directory, const std::string& pattern)
{
    int error = 0;
    auto search = services.search(directory, pattern, error);
    // EXPECT_NE records the failure but lets the test go on; a null search then gives an empty
    // list.
    EXPECT_NE(search, nullptr) << directory << ": " << error;
    std::vector<std::string> names;
    FoundFile found;
    while (search && search->next(found)) names.push_back(found.name);
    // Sorted, so a comparison does not depend on the order in which the directory yields its
    // entries.
    std::sort(names.begin(), names.end());
    return names;
}

long records(const std::string& path)
{
    // Opened by path, so inside a ScopedTableFiles scope this reads the model's version of the
    // table, not the disk's.
    auto table = xbase::Table::open(path);
    const long count = table->recordCount();
    table->close();
    return count;
}

void appendName(const std::string& path, const std::string& name)
{
    auto table = xbase::Table::open(path);
    table->appendBlank();
    // Byte 0 of an xBase record is the deletion flag, so the first field, DOSNAME, starts at
    // offset 1.
    std::copy(name.begin(), name.end(), table->recordBuffer() + 1);
    table->setChanged();
    table->close();
}

class ModelledDiskTest : public ::testing::Test {
protected:
    // The three files differ in size (4, 2 and 1 bytes), so a size seen later tells which one it
    // is; the list starts with one blank record.
    void SetUp() override {
        dir.write("tic/A.ZIP", "aaaa");
        dir.write("tic/B.ZIP", "bb");
        dir.write("tic/C.ZIP", "c");
        fs::create_directories(dir / "area");
        fs::create_directories(dir / "lists");
        auto list = xbase::Table::create(dir / "lists/LIST.DBF", kList);
        list->appendBlank();
        list->close();
        // Taken once everything exists, so every later snapshot must equal it.
        before = snapshot(dir.path());
    }

    TemporaryDirectory dir;
    std::map<std::string, std::string> before;
    // Declared after dir, so the model is destroyed before the temporary directory goes.
    ModelledDisk model{systemFileServices()};
};

// The steps of a placement, each seeing the ones before it, and the disk exactly as it was.
TEST_F(ModelledDiskTest, LaterStepsSeeEarlierOnesAndTheDiskStaysAsItWas)
{
    // Both scopes end with the test, so plain file helpers and Table::open go through the model
    // only for its length.
    ScopedFileServices files(model);
    xbase::ScopedTableFiles tables(model);

    EXPECT_EQ(model.makeDirectory(dir / "area/NEW"), 0);
    EXPECT_EQ(model.exists(dir / "area/NEW"), 0);
    // Like mkdir, the model refuses a directory whose parent exists neither on disk nor in the
    // model.
    EXPECT_EQ(model.makeDirectory(dir / "missing/NEW"), ENOENT);

    // The target directory exists only in the model: the rename succeeds because the model sees
    // its own earlier makeDirectory.
    EXPECT_EQ(model.rename(dir / "tic/A.ZIP", dir / "area/NEW/A.ZIP"), 0);
    EXPECT_EQ(model.exists(dir / "tic/A.ZIP"), ENOENT);
    EXPECT_EQ(model.rename(dir / "tic/A.ZIP", dir / "area/A.ZIP"), ENOENT);
    // EEXIST because A.ZIP already stands at the target in the model, which follows the rename
    // contract of refusing an existing target.
    EXPECT_EQ(model.rename(dir / "tic/B.ZIP", dir / "area/NEW/A.ZIP"), EEXIST);
    EXPECT_EQ(model.rename(dir / "tic/B.ZIP", dir / "nowhere/B.ZIP"), ENOENT);
    EXPECT_EQ(model.remove(dir / "tic/B.ZIP"), 0);
    EXPECT_EQ(model.remove(dir / "tic/B.ZIP"), ENOENT);
    // Only C.ZIP is left, because A was moved and B removed, so the search reflects the model's
    // changes rather than the disk.
    EXPECT_EQ(searchNames(model, dir / "tic", "*"), std::vector<std::string>{"C.ZIP"});
    // A directory named with its trailing separator, as the sorter names directories.
    EXPECT_EQ(model.syncDirectory(dir / "area/NEW/"), 0);
    EXPECT_EQ(model.exists(dir / "area/NEW/"), 0);
    FoundFile facts;
    EXPECT_EQ(model.status(dir / "area/NEW/A.ZIP", facts), 0);
    // 4 bytes is the original "aaaa" of A.ZIP, which the model still reports after the move.
    EXPECT_EQ(facts.size, 4u);
    EXPECT_EQ(model.status(dir / "tic/A.ZIP", facts), ENOENT);
    EXPECT_EQ(model.status(dir / "tic/C.ZIP", facts), 0);
    EXPECT_EQ(searchNames(model, dir / "area/NEW/", "*.ZIP"), std::vector<std::string>{"A.ZIP"});

    // The working copy of a list: copied, changed, put in place; the list's earlier state stays on disk.
    const std::string list = dir / "lists/LIST.DBF", copy = dir / "lists/LIST.$$$";
    ASSERT_EQ(model.copy(list, copy), 0);
    appendName(copy, "A.ZIP");
    EXPECT_EQ(records(copy), 2);
    // The copy's new record is invisible to the list until replace moves the copy over it.
    EXPECT_EQ(records(list), 1);
    ASSERT_EQ(model.replace(copy, list), 0);
    EXPECT_EQ(model.exists(copy), ENOENT);
    EXPECT_EQ(records(list), 2);
    appendName(list, "C.ZIP");
    EXPECT_EQ(records(list), 3);

    // A new area's list.
    xbase::Table::create(dir / "area/NEW/NEW.DBF", kList)->close();
    // A table created in a directory that exists only in the model opens with no records.
    EXPECT_EQ(records(dir / "area/NEW/NEW.DBF"), 0);
    EXPECT_EQ(searchNames(model, dir / "area/NEW", "*"), (std::vector<std::string>{"A.ZIP", "NEW.DBF"}));
    // Creating a table in a directory that exists neither on disk nor in the model throws
    // DatabaseError.
    EXPECT_THROW(xbase::Table::create(dir / "nowhere/X.DBF", kList), DatabaseError);

    // Every step above ran in memory only, and nothing on the disk moved, changed or appeared.
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(model.directoriesMade(), std::vector<std::string>{dir / "area/NEW"});
    // Both reports list paths in path order, not in the order the steps ran.
    EXPECT_EQ(model.filesGone(), (std::vector<std::string>{dir / "tic/A.ZIP", dir / "tic/B.ZIP"}));
    const auto written = model.filesWritten();
    // The working copy LIST.$$$ is absent because it was replaced away; the list comes last
    // because it sorts after area/NEW, even though it was written before NEW.DBF.
    EXPECT_EQ(written, (std::vector<std::string>{dir / "area/NEW/A.ZIP", dir / "area/NEW/NEW.DBF", list}));
}

// Two openings of one modelled table lock each other out, as two openings of a disk file do.
TEST_F(ModelledDiskTest, TwoOpeningsOfATableLockAsOnDisk)
{
    xbase::ScopedTableFiles tables(model);
    auto first = xbase::Table::open(dir / "lists/LIST.DBF");
    auto second = xbase::Table::open(dir / "lists/LIST.DBF");
    // The model must keep the lock itself, because neither opening has written anything to the
    // disk.
    ASSERT_TRUE(first->tryLock());
    EXPECT_FALSE(second->tryLock());
    first->unlock();
    EXPECT_TRUE(second->tryLock());
    second->unlock();
    first->close();
    second->close();
}

// A moved file is found with the size and time it had where it came from, as after a real move.
TEST_F(ModelledDiskTest, MovedFileKeepsItsSizeAndTime)
{
    struct stat original {};
    // Taken from the disk before the move, to compare with what the model reports afterwards.
    ASSERT_EQ(::stat((dir / "tic/A.ZIP").c_str(), &original), 0);
    ASSERT_EQ(model.rename(dir / "tic/A.ZIP", dir / "area/A.ZIP"), 0);
    int error = 0;
    auto search = model.search(dir / "area", "A.ZIP", error);
    ASSERT_NE(search, nullptr);
    FoundFile found;
    ASSERT_TRUE(search->next(found));
    EXPECT_EQ(found.size, 4u);
    EXPECT_EQ(found.modified, original.st_mtime);
    // Exactly one match is found, and the end of the search is a plain end, with error 0.
    EXPECT_FALSE(search->next(found));
    EXPECT_EQ(search->error(), 0);
}

// Tables written by other programs, one with its production index, one with its memo file: changed
// through the model, index and memo included, and the disk's files untouched.
TEST(ModelledDiskTables, IndexedAndMemoTablesChangeInMemoryOnly)
{
    const struct {
        std::string table, companion;
    } cases[] = {{"rooms.dbf", "rooms.cdx"}, {"dbase_f5.dbf", "dbase_f5.fpt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        TemporaryDirectory dir;
        for (const std::string& name : {c.table, c.companion}) {
            fs::copy_file("/work/shared/corpus/" + name, dir / name);
        }
        const auto before = snapshot(dir.path());
        ModelledDisk model(systemFileServices());
        xbase::ScopedTableFiles tables(model);
        const std::string path = dir / c.table;
        long count = 0;
        {
            // openForTable opens the production index with the table; the model must give a
            // writable table for the change to be tried.
            auto table = xbase::Table::open(path, &xbase::cdx::openForTable);
            ASSERT_TRUE(table->writable());
            count = table->recordCount();
            table->appendBlank();
            table->setChanged();
            for (const auto& field : table->layout()) {
                if (field.type == 'M') table->setMemo(table->fieldIndex(field.name), "modelled memo");
            }
            table->close();
        }
        {
            auto table = xbase::Table::open(path, &xbase::cdx::openForTable);   // checks sample keys
            EXPECT_EQ(table->recordCount(), count + 1);
            // xBase records are numbered from 1, so count + 1 is the record just appended.
            table->go(count + 1);
            for (const auto& field : table->layout()) {
                if (field.type == 'M') {
                    EXPECT_EQ(table->memo(table->fieldIndex(field.name)), "modelled memo");
                }
            }
            table->close();
        }
        EXPECT_EQ(snapshot(dir.path()), before);
        const auto written = model.filesWritten();
        // Compared as sets because the order of the two reported files is not part of the
        // contract; the companion counts as written too.
        EXPECT_EQ(std::set<std::string>(written.begin(), written.end()),
                  (std::set<std::string>{dir / c.table, dir / c.companion}));
    }
}

// Every table file opened for reading only: a change is refused by the table, nothing is created.
TEST(ReadOnlyTableFiles, ChangesAndCreationsFailLoudly)
{
    TemporaryDirectory dir;
    // Created before the read-only files are installed, so the table exists on disk to be opened.
    xbase::Table::create(dir / "LIST.DBF", kList)->close();
    const auto before = snapshot(dir.path());
    xbase::ReadOnlyTableFiles readOnly;
    xbase::ScopedTableFiles tables(readOnly);
    auto table = xbase::Table::open(dir / "LIST.DBF");
    EXPECT_FALSE(table->writable());
    EXPECT_THROW(table->appendBlank(), DatabaseError);
    table->close();
    // Creation is refused as well, and the snapshot confirms that no file appeared.
    EXPECT_THROW(xbase::Table::create(dir / "NEW.DBF", kList), DatabaseError);
    EXPECT_EQ(snapshot(dir.path()), before);
}

}  // namespace
