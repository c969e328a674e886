/*
 * Tests FileBuffer on a temporary drive D:. It checks which entries the scanner lists and what it
 * reports for empty, missing and unmapped directories. It checks that a restarted or destroyed
 * search closes its descriptor, and that dates come out in local time. Each test sets TZ to a
 * fixed zone and points the program directory at the temporary tree; both are restored afterwards.
 */
#include "data/filebuffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>

#include "data/platform/host_path.h"
#include "errors/error.h"
#include "testing/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// Local time is what the scanner reports: each test runs in a zone five hours west of UTC.
class FileBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // An absent TZ is kept as nullopt rather than as an empty string, so TearDown can unset
        // the variable instead of setting it empty.
        savedTz_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "XST+5", 1);
        ::tzset();
        savedProgramDirectory_ = programDirectory();
        temp_.makeDirectory("dosdevices");
        fs::create_directory_symlink(temp_ / "drive_d", temp_ / "dosdevices/d:");
        tic_ = temp_.makeDirectory("drive_d/bbs/tic");
        setProgramDirectory(temp_.path());
    }
    void TearDown() override {
        setProgramDirectory(savedProgramDirectory_);
        if (savedTz_) {
            ::setenv("TZ", savedTz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    static std::set<std::string> allNames(FileBuffer& buffer, const std::string& searchPath) {
        std::set<std::string> names;
        // findFirst and findNext both return true when there is nothing more, so the loop reads a
        // name only while a match is current.
        for (bool done = buffer.findFirst(searchPath); !done; done = buffer.findNext()) {
            names.insert(buffer.name());
        }
        return names;
    }

    static void expectNoMatch(const FileBuffer& buffer) {
        // Each accessor must throw FileBufferError with its own message; the catch block checks
        // the message and rethrows, so EXPECT_THROW still sees the exception.
        EXPECT_THROW(
            try { buffer.name(); } catch (const FileBufferError& e) {
                EXPECT_EQ(e.message(), "Attempt to read name from invalid file buffer.");
                throw;
            },
            FileBufferError);
        EXPECT_THROW(
            try { buffer.size(); } catch (const FileBufferError& e) {
                EXPECT_EQ(e.message(), "Attempt to read size from invalid file buffer.");
                throw;
            },
            FileBufferError);
        EXPECT_THROW(
            try { buffer.date(); } catch (const FileBufferError& e) {
                EXPECT_EQ(e.message(), "Attempt to read date from invalid file buffer.");
                throw;
            },
            FileBufferError);
    }

    static int openDescriptors() {
        int count = 0;
        // Counts this process's open descriptors through /proc/self/fd. The iterator's own
        // descriptor is included on every call alike, so a difference between two calls still
        // shows a search's handle.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            ++count;
        }
        return count;
    }

    TemporaryDirectory temp_;
    std::string tic_;
    std::string savedProgramDirectory_;
    std::optional<std::string> savedTz_;
};

TEST_F(FileBufferTest, ListsOrdinaryAndReadOnlyFilesOnly) {
    temp_.write("drive_d/bbs/tic/FILE.ZIP", "zip");
    temp_.write("drive_d/bbs/tic/readme");
    temp_.write("drive_d/bbs/tic/LOCKED.TXT");
    ::chmod((tic_ + "/LOCKED.TXT").c_str(), 0444);
    temp_.write("drive_d/bbs/tic/.hidden");
    temp_.makeDirectory("drive_d/bbs/tic/SUBDIR");
    temp_.makeDirectory("drive_d/other");
    // The symlinked directory, the real subdirectory and the dot file must all be left out of the
    // listing below.
    fs::create_directory_symlink(temp_ / "drive_d/other", tic_ + "/LINKDIR");

    FileBuffer buffer;
    // "*.*" also lists readme, which has no extension. The read-only LOCKED.TXT is listed like any
    // other file.
    EXPECT_EQ(allNames(buffer, "D:\\BBS\\TIC\\*.*"), (std::set<std::string>{"FILE.ZIP", "LOCKED.TXT", "readme"}));
    EXPECT_EQ(buffer.lastError(), 0);
    expectNoMatch(buffer);   // exhausted
    // An exhausted search stays exhausted: another findNext still reports the end, and no match
    // becomes current.
    EXPECT_TRUE(buffer.findNext());
    expectNoMatch(buffer);

    EXPECT_EQ(allNames(buffer, "D:\\BBS\\TIC\\*.zip"), std::set<std::string>{"FILE.ZIP"});
    // A host path with no drive letter is accepted; the lower-case file.zip matches FILE.ZIP on
    // disk because matching ignores case.
    EXPECT_FALSE(buffer.findFirst(tic_ + "/file.zip"));   // a host path works as well
    EXPECT_STREQ(buffer.name(), "FILE.ZIP");
    EXPECT_EQ(buffer.size(), 3u);
}

TEST_F(FileBufferTest, EmptyAndMissingDirectoriesFindNothing) {
    FileBuffer buffer;
    EXPECT_TRUE(buffer.findNext());   // before any search
    expectNoMatch(buffer);

    EXPECT_TRUE(buffer.findFirst("D:\\BBS\\TIC\\*.*"));
    EXPECT_EQ(buffer.lastError(), 0);
    expectNoMatch(buffer);

    EXPECT_TRUE(buffer.findFirst("D:\\BBS\\NOWHERE\\*.*"));
    // A missing directory and an unmapped drive both look like an empty result from findFirst;
    // only lastError shows ENOENT.
    EXPECT_EQ(buffer.lastError(), ENOENT);
    EXPECT_TRUE(buffer.findFirst("Q:\\BBS\\*.*"));   // unmapped drive
    EXPECT_EQ(buffer.lastError(), ENOENT);
    expectNoMatch(buffer);
}

TEST_F(FileBufferTest, RestartClosesThePreviousSearch) {
    temp_.write("drive_d/bbs/tic/A.ZIP");
    temp_.write("drive_d/bbs/tic/B.ZIP");
    int before = openDescriptors();
    {
        FileBuffer buffer;
        ASSERT_FALSE(buffer.findFirst("D:\\BBS\\TIC\\*.*"));
        std::string first = buffer.name();
        // The second findFirst on the same buffer starts over, and the descriptor count below
        // shows the first search's handle was closed rather than kept.
        ASSERT_FALSE(buffer.findFirst("D:\\BBS\\TIC\\*.*"));
        EXPECT_EQ(buffer.name(), first);   // from the start again
        EXPECT_EQ(openDescriptors(), before + 1);
        ASSERT_FALSE(buffer.findNext());
        ASSERT_TRUE(buffer.findNext());
        EXPECT_EQ(openDescriptors(), before + 1);   // an exhausted search keeps its handle until restart
    }
    // Destroying the buffer releases the search's descriptor.
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FileBufferTest, DateIsTheLocalLastWriteDate) {
    std::string file = temp_.write("drive_d/bbs/tic/OLD.ZIP");
    std::tm local{};
    local.tm_year = 95;
    local.tm_mon = 11;
    local.tm_mday = 31;
    // The zone is five hours west of UTC, so 22:00 on 31 December 1995 local is 03:00 on 1 January
    // 1996 UTC. Expecting 31/12/1995 shows the date is taken in local time.
    local.tm_hour = 22;   // already 1 January 1996 in UTC
    local.tm_isdst = 0;
    // The access time and the modification time are both set to that same instant.
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    FileBuffer buffer;
    ASSERT_FALSE(buffer.findFirst("D:\\BBS\\TIC\\OLD.ZIP"));
    FileDate date = buffer.date();
    EXPECT_EQ(date.day, 31);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.year, 1995);
}

}  // namespace
