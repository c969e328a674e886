/*
 * Tests the DOS-path file helpers against a temporary tree that maps drive D: through a dosdevices
 * symlink. It checks that files stored in lower case answer to upper-case DOS names. It checks
 * that the runtime-style calls return -1 and set errno, and that the dos* calls return a nonzero
 * error number on failure. It also checks that every call passes through whatever file services
 * are installed.
 */
#include "data/file_helpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "data/platform/fault_injection.h"
#include "data/platform/host_path.h"
#include "data/platform/system_file_services.h"
#include "errors/error.h"
#include "testing/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// A BBS on drive D: whose files lie on disk in lower case, as a Linux copy usually has them.
class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved here and put back in TearDown, so later tests in the same process see the program
        // directory they had before.
        savedProgramDirectory_ = programDirectory();
        temp_.makeDirectory("dosdevices");
        // The drive letter is found through this link named "d:" under dosdevices in the program
        // directory, so D:\BBS resolves to drive_d/bbs.
        fs::create_directory_symlink(temp_ / "drive_d", temp_ / "dosdevices/d:");
        temp_.write("drive_d/bbs/tic/file.zip", "new file");
        temp_.write("drive_d/bbs/files/area1/old.zip", "old file");
        setProgramDirectory(temp_.path());
    }
    void TearDown() override { setProgramDirectory(savedProgramDirectory_); }

    std::string onDisk(const std::string& relative) const { return TemporaryDirectory::read(temp_ / relative); }

    TemporaryDirectory temp_;
    std::string savedProgramDirectory_;
};

TEST_F(FileHelpersTest, RuntimeCallsSetErrno) {
    EXPECT_EQ(fileAccess("D:\\BBS\\TIC\\FILE.ZIP"), 0);
    EXPECT_EQ(fileAccess("D:\\BBS\\TIC"), 0);
    errno = 0;
    EXPECT_EQ(fileAccess("D:\\BBS\\TIC\\NONE.ZIP"), -1);
    EXPECT_EQ(errno, ENOENT);

    errno = 0;
    // Renaming onto an existing file fails with EEXIST instead of overwriting it; the next line
    // checks that the target kept its own bytes.
    EXPECT_EQ(renameFile("D:\\BBS\\TIC\\FILE.ZIP", "D:\\BBS\\FILES\\AREA1\\OLD.ZIP"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(onDisk("drive_d/bbs/files/area1/old.zip"), "old file");
    EXPECT_EQ(renameFile("D:\\BBS\\TIC\\FILE.ZIP", "D:\\BBS\\TIC\\FILE.$$$"), 0);
    // The renamed file keeps the new name as it was spelled, in upper case, beside the lower-case
    // files that were already there.
    EXPECT_EQ(onDisk("drive_d/bbs/tic/FILE.$$$"), "new file");

    EXPECT_EQ(removeFile("D:\\BBS\\TIC\\FILE.$$$"), 0);
    errno = 0;
    EXPECT_EQ(removeFile("D:\\BBS\\TIC\\FILE.$$$"), -1);
    // SystemError is built from the errno the failed removal left behind, ENOENT here.
    EXPECT_EQ(SystemError().message(), "No such file or directory");   // what the list closing shows
}

TEST_F(FileHelpersTest, DosCallsMoveCopyDeleteAndCreate) {
    // dosMove refuses an existing target just as renameFile does; dosCopy then overwrites it.
    EXPECT_NE(dosMove("D:\\BBS\\TIC\\FILE.ZIP", "D:\\BBS\\FILES\\AREA1\\OLD.ZIP"), 0u);   // target exists
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dosCopy("D:\\BBS\\TIC\\FILE.ZIP", "D:\\BBS\\FILES\\AREA1\\OLD.ZIP"), 0u);   // so the caller copies
    EXPECT_EQ(onDisk("drive_d/bbs/files/area1/old.zip"), "new file");
    EXPECT_EQ(dosDelete("D:\\BBS\\TIC\\FILE.ZIP"), 0u);
    EXPECT_NE(dosDelete("D:\\BBS\\TIC\\FILE.ZIP"), 0u);

    EXPECT_EQ(dosCreateDir("D:\\BBS\\FILES\\AREA2"), 0u);
    EXPECT_TRUE(fs::is_directory(temp_ / "drive_d/bbs/files/AREA2"));
    // The existing AREA2 is found without regard to case, so creating "area2" succeeds and no
    // second directory is made.
    EXPECT_EQ(dosCreateDir("D:\\BBS\\FILES\\area2"), 0u);   // exists already, in another case
    EXPECT_EQ(dosMove("D:\\BBS\\FILES\\AREA1\\OLD.ZIP", "D:\\BBS\\FILES\\AREA2\\OLD.ZIP"), 0u);
    EXPECT_EQ(onDisk("drive_d/bbs/files/AREA2/OLD.ZIP"), "new file");

    EXPECT_NE(dosCopy("D:\\BBS\\TIC\\GONE.ZIP", "D:\\BBS\\FILES\\AREA2\\GONE.ZIP"), 0u);
    EXPECT_NE(dosCreateDir("X:\\BBS"), 0u);   // unmapped drive
}

TEST_F(FileHelpersTest, EveryCallGoesThroughTheCurrentServices) {
    // With this wrapper installed the copy fails with EACCES; dosCopy returns that number and also
    // leaves it in errno, and the copy is not made.
    FaultInjectingFileServices failing(systemFileServices(), 2, EACCES);
    ScopedFileServices installed(failing);
    EXPECT_EQ(fileAccess("D:\\BBS\\TIC\\FILE.ZIP"), 0);
    EXPECT_EQ(dosCopy("D:\\BBS\\TIC\\FILE.ZIP", "D:\\BBS\\TIC\\COPY.ZIP"), static_cast<unsigned long>(EACCES));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(fileAccess("D:\\BBS\\TIC\\COPY.ZIP"), -1);
    // The three helper calls above account for three operations on the installed services, so none
    // of them bypassed the wrapper.
    EXPECT_EQ(failing.operationCount(), 3);
}

}  // namespace
