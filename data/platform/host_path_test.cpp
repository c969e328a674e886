/*
 * Tests toHostPath against a temporary tree: a program directory whose dosdevices holds drive d:
 * as a symlink and drive c: as a plain directory, plus files whose names differ only in case. The
 * fixture saves the program directory before pointing it at that tree and restores it afterwards,
 * so no test leaks it into others. Further tests cover unmapped drives, absolute and relative OS/2
 * paths, and a relative program directory being fixed when it is set.
 */
#include "data/platform/host_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "data/platform/file_services.h"
#include "testing/temporary_directory.h"

namespace {

class HostPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before setProgramDirectory below changes it, so TearDown can put it back.
        savedProgramDirectory_ = programDirectory();
        program_ = temp_.makeDirectory("prog");
        temp_.makeDirectory("prog/dosdevices");
        std::filesystem::create_directory_symlink(temp_ / "drive_d", temp_ / "prog/dosdevices/d:");
        temp_.write("drive_d/bbs/ctl/_tnames.dbf");
        temp_.write("drive_d/bbs/DIRFILES/AREA1.DBF");
        temp_.write("drive_d/twins/README");
        temp_.write("drive_d/twins/readme");
        temp_.write("drive_d/twins/ReadMe");
        // Neither spelling here is all lower or all upper case, so byte order decides: 'R' (0x52)
        // sorts before 'r' (0x72), giving ReadMe.
        temp_.write("drive_d/mixed/ReadMe");
        temp_.write("drive_d/mixed/rEadMe");
        temp_.write("prog/dosdevices/c:/Data/File.txt");   // a drive that is a plain directory
        setProgramDirectory(program_);
    }
    void TearDown() override { setProgramDirectory(savedProgramDirectory_); }

    TemporaryDirectory temp_;
    std::string program_;
    std::string savedProgramDirectory_;
};

TEST_F(HostPathTest, MapsDrivesCaseAndSeparators) {
    const std::string d = program_ + "/dosdevices/d:";
    const struct {
        const char* os2;
        std::string host;
    } cases[] = {
        {"D:\\BBS\\CTL\\_TNAMES.DBF", d + "/bbs/ctl/_tnames.dbf"},
        {"d:/bbs/ctl/_tnames.dbf", d + "/bbs/ctl/_tnames.dbf"},
        {"D:\\bbs/CTL\\\\_Tnames.Dbf", d + "/bbs/ctl/_tnames.dbf"},
        {"D:\\BBS\\dirfiles\\area1.dbf", d + "/bbs/DIRFILES/AREA1.DBF"},
        {"D:\\BBS\\CTL\\NEW.DBF", d + "/bbs/ctl/NEW.DBF"},              // missing file keeps its spelling
        {"D:\\BBS\\NEWDIR\\SUB\\X.DBF", d + "/bbs/NEWDIR/SUB/X.DBF"},    // so does everything below it
        {"D:\\BBS\\CTL\\_TNAMES.DBF\\X", d + "/bbs/ctl/_tnames.dbf/X"},  // below a file
        {"D:\\BBS\\", d + "/bbs/"},
        {"D:\\BBS\\..\\BBS\\CTL", d + "/bbs/../bbs/ctl"},
        {"D:", d},
        {"D:\\", d + "/"},
        {"D:\\TWINS\\ReadMe", d + "/twins/ReadMe"},                      // exact spelling first
        {"D:\\TWINS\\rEADME", d + "/twins/readme"},                      // else lower case
        {"D:\\TWINS\\README", d + "/twins/README"},
        {"D:\\MIXED\\readme", d + "/mixed/ReadMe"},                      // else the smallest in byte order
        {"C:\\DATA\\FILE.TXT", program_ + "/dosdevices/c:/Data/File.txt"},
        {"E:\\BBS\\CTL", program_ + "/dosdevices/e:/BBS/CTL"},           // unmapped drive
        {"", ""},
    };
    // Streaming c.os2 names the failing input in the report.
    for (const auto& c : cases) {
        EXPECT_EQ(toHostPath(c.os2), c.host) << c.os2;
    }
}

TEST_F(HostPathTest, UnmappedDriveFailsAsAMissingPath) {
    // E: has no dosdevices entry, so the mapped path does not exist and makeDirectory fails too
    // instead of creating a drive.
    EXPECT_EQ(fileServices().exists(toHostPath("E:\\BBS")), ENOENT);
    EXPECT_EQ(fileServices().makeDirectory(toHostPath("E:\\BBS")), ENOENT);
    EXPECT_EQ(fileServices().exists(toHostPath("D:\\BBS\\CTL\\_TNAMES.DBF")), 0);
}

TEST_F(HostPathTest, AbsoluteAndRelativePaths) {
    std::string os2Root = temp_.path();
    // Turns the host temp path into an OS/2-style absolute path beginning with a separator;
    // DRIVE_D below then also checks case matching.
    for (char& c : os2Root) {
        c = (c == '/') ? '\\' : c;
    }
    EXPECT_EQ(toHostPath(os2Root + "\\DRIVE_D\\BBS\\CTL"), temp_ / "drive_d/bbs/ctl");
    EXPECT_EQ(toHostPath("\\"), "/");

    std::string saved = std::filesystem::current_path();
    ASSERT_EQ(::chdir((temp_ / "drive_d").c_str()), 0);
    // A relative path stays relative and is matched against the current directory.
    EXPECT_EQ(toHostPath("BBS\\CTL\\_TNAMES.DBF"), "bbs/ctl/_tnames.dbf");
    EXPECT_EQ(toHostPath("BBS\\NOWHERE"), "bbs/NOWHERE");
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

TEST_F(HostPathTest, RelativeProgramDirectoryIsFixedAtOnce) {
    std::string saved = std::filesystem::current_path();
    ASSERT_EQ(::chdir(temp_.path().c_str()), 0);
    // Set while the current directory is temp_, then changed to / to prove the path was made
    // absolute at once; the trailing slash is gone.
    setProgramDirectory("prog/");
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(programDirectory(), program_);
    EXPECT_EQ(toHostPath("D:\\BBS"), program_ + "/dosdevices/d:/bbs");
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

}  // namespace
