/*
 * GoogleTest cases that pin down the names and paths bbs_paths builds, round-trip drive letters
 * through directoryPath and storedDirectoryPath, and list which names count as plain file names or
 * stay in their directory.
 */
#include "sorter/bbs_paths.h"

#include <gtest/gtest.h>

TEST(BbsPaths, ListNamesAndTheirSiblings)
{
    EXPECT_EQ(bbs::fileListName(123), "FE000123.DBF");
    EXPECT_EQ(bbs::fileListName(42), "FE000042.DBF");
    EXPECT_EQ(bbs::fileListName(999999), "FE999999.DBF");
    EXPECT_FALSE(bbs::fileListName(1000000));   // seven digits would push the name past 8.3
    EXPECT_FALSE(bbs::fileListName(-1));

    // The sixth digit, 3, picks the DIRFILES subdirectory.
    EXPECT_EQ(bbs::fileListPath("D:\\BBS\\", "FE000123.DBF"), "D:\\BBS\\DIRFILES\\3\\FE000123.DBF");
    EXPECT_EQ(bbs::listDirectory("D:\\BBS\\", "FE000040.DBF"), "D:\\BBS\\DIRFILES\\0\\");
    EXPECT_EQ(bbs::workingCopyOf("FE000040.DBF"), "FE000040.$$$");
    // Only the first nine characters are kept, so a working-copy name yields the same sibling
    // names as its list name.
    EXPECT_EQ(bbs::sortIndexOf("FE000040.$$$"), "FE000040.SRT");
    EXPECT_EQ(bbs::listOf("FE000040.$$$"), "FE000040.DBF");
    EXPECT_EQ(bbs::tickAreaTable("D:\\BBS\\"), "D:\\BBS\\CTL\\_TNAMES");
}

TEST(BbsPaths, OnlyEightDotThreeListNamesAreUsed)
{
    EXPECT_TRUE(bbs::isFileListName("FE000040.DBF"));
    EXPECT_TRUE(bbs::isFileListName("fe000040.dbf"));
    EXPECT_FALSE(bbs::isFileListName("FE40.DBF"));
    EXPECT_FALSE(bbs::isFileListName(""));
    EXPECT_FALSE(bbs::isFileListName("..\\..\\X.DBF"));
    EXPECT_FALSE(bbs::isFileListName("FE/00040.DBF"));
}

TEST(BbsPaths, DirectoryPaths)
{
    struct Case { char drive; const char* dirPath; const char* full; } cases[] = {
        {'D', "\\FILES\\UTIL\\", "D:\\FILES\\UTIL\\"},
        {' ', "\\FILES\\UTIL\\", "\\FILES\\UTIL\\"},
        {'E', "\\FILES\\", "E:\\FILES\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bbs::directoryPath(c.drive, c.dirPath), c.full);
        // Each full path must turn back into the stored DIRPATH it was built from.
        EXPECT_EQ(bbs::storedDirectoryPath(c.drive, c.full), c.dirPath);
    }
    EXPECT_EQ(bbs::siblingDirectory("D:\\BBS\\TIC\\", "BIGDATA"), "D:\\BBS\\BIGDATA\\");
    EXPECT_EQ(bbs::siblingDirectory("\\BBS\\TIC\\", "BIGDATA"), "\\BBS\\BIGDATA\\");
    EXPECT_EQ(bbs::storedDirectoryPath('D', "D:\\BBS\\BIGDATA\\"), "\\BBS\\BIGDATA\\");
}

TEST(BbsPaths, PlainFileNamesStayInTheirDirectory)
{
    // "COM10.ZIP", "LPT0" and "COMX" miss the single-digit device pattern, "NULL.TXT" has the base
    // NULL, and "A.CON" has CON only as its extension.
    for (const char* name : {"FILE.ZIP", "README.", "A B.TXT", "NOTES", "NOTES.", "CONFIG.SYS", "COM10.ZIP",
                             "LPT0", "COMX", "NULL.TXT", "A.CON", "X..Y"})
        EXPECT_TRUE(bbs::isPlainFileName(name)) << name;
    // "CON .TXT" is refused because the blanks after the base are trimmed before the device check.
    for (const char* name : {"", ".", "..", "..\\X.ZIP", "../X.ZIP", "SUB\\X.ZIP", "C:X.ZIP", "A\tB", "A\x7f",
                             "*.ZIP", "A?.ZIP", "A\"B", "A<B", "A>B", "A|B", ".HIDDEN", "..FOO", "CON", "con.txt",
                             "NUL.", "Aux.Zip", "PRN", "COM1", "lpt9.dbf", "CLOCK$", "CLOCK$.X", "CON .TXT"})
        EXPECT_FALSE(bbs::isPlainFileName(name)) << name;
    EXPECT_EQ(bbs::fileNameOnDisk("NOTES."), "NOTES");
    EXPECT_EQ(bbs::fileNameOnDisk("NOTES"), "NOTES");
    EXPECT_EQ(bbs::fileNameOnDisk("A.ZIP"), "A.ZIP");
    EXPECT_EQ(bbs::fileNameOnDisk("A.B."), "A.B.");
    // Deleting a listed file only needs the name to stay in its directory.
    for (const char* name : {"CON", "*.ZIP", ".HIDDEN"})
        EXPECT_TRUE(bbs::staysInDirectory(name)) << name;
}
