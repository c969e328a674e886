#include "shell/configuration_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/database.h"
#include "shell/application.h"
#include "shell/configuration.h"
#include "testing/shell_ui_test_fixture.h"
#include "ui/platform/key_codes.h"

namespace {

TEST(NormalizeHomePath, GivesANonEmptyPathOneFinalSeparator)
{
    struct Case {
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {"D:\\BBS", "D:\\BBS\\"},
        {"D:\\BBS\\", "D:\\BBS\\"},
        {"D:\\BBS   ", "D:\\BBS\\"},       // trailing blanks go before the test
        {"/srv/bbs", "/srv/bbs\\"},
        {"/srv/bbs/", "/srv/bbs/"},        // a final slash is a separator on this system
        {"", ""},
        {"    ", ""},                      // no lone backslash for an empty path
        {"  D:\\BBS", "  D:\\BBS\\"},      // leading blanks are the table's matter, not this check's
    };
    for (const Case& c : cases) {
        std::string path = c.typed;
        EXPECT_FALSE(normalizeHomePath(&path)) << c.typed;
        EXPECT_EQ(path, c.result) << c.typed;
    }
}

class ConfigurationEditorTest : public ShellUiTest {
protected:
    // The table as a sysop left it, loaded as the program loads it at start.
    void startWith(const char* velsetPath, const char* ticArea) {
        createConfiguration(application);
        application.configurationTable.field("VELSETPATH").assign(velsetPath);
        application.configurationTable.field("TICAREA").assign(ticArea);
        application.configurationTable.close();
        loadConfiguration(application);
        // The menu's colours are current when an entry runs.
        screen.setForeground(14);
        screen.setBackground(1);
    }

    std::string stored(const char* name) {
        Database table("CTL\\_GSET");
        table.open();
        std::string value;
        table.field(name).get(value, StripMode::trailing);
        table.close();
        return value;
    }

    Application application;
};

TEST_F(ConfigurationEditorTest, ShowsTheTwoLabelledFieldsOnCyanInAFramedScreen)
{
    startWith("D:\\BBS\\", "TICFILES");
    keys.play({Key::escape, 'n'});
    editConfiguration(application);

    EXPECT_EQ(seenText(0, 1, 2, 27), "\xC9\xCD\xB5 Quillon Configuration \xC6");
    EXPECT_EQ(seenText(0, 2, 3, 16), " <ESC> to return");
    EXPECT_EQ(seenAttribute(0, 2, 3), 0x3F);
    EXPECT_EQ(seenText(0, 3, 5, 38), "       Path to VELSETUP.EXE:  D:\\BBS\\ ");
    EXPECT_EQ(seenText(0, 3, 6, 39), " File Area for new TIC dirs:  TICFILES ");
    EXPECT_EQ(seenAttribute(0, 3, 5), 0x3E);    // labels in the screen's colours on cyan
    EXPECT_EQ(seenAttribute(0, 33, 5), 0x74);   // input areas red on light grey, as wide as the field
    EXPECT_EQ(seenAttribute(0, 33 + 44, 5), 0x74);
    EXPECT_EQ(seenAttribute(0, 33 + 7, 6), 0x74);
    EXPECT_EQ(seenAttribute(0, 33 + 8, 6), 0x3F);

    EXPECT_EQ(seenText(1, 27, 5, 25), "\xBA Save changes (Y/N)?   \xBA");
    EXPECT_EQ(seenAttribute(1, 29, 5), 0x2F);
}

TEST_F(ConfigurationEditorTest, EnterGivesTheHomePathItsBackslashAndYStoresBothFields)
{
    startWith("", "");
    keys.pushText("D:\\BBS");
    keys.push(Key::enter);   // on to the file area
    keys.pushText("TICS");
    keys.push(Key::up);      // back to the home path, which shows its backslash now
    keys.push(Key::escape);
    keys.push('y');
    editConfiguration(application);

    EXPECT_EQ(seenText(keys.seen.size() - 2, 33, 5, 8), "D:\\BBS\\ ");
    EXPECT_EQ(stored("VELSETPATH"), "D:\\BBS\\");
    EXPECT_EQ(stored("TICAREA"), "TICS");
    EXPECT_EQ(application.velsetPath, "D:\\BBS\\");
    EXPECT_EQ(application.ticArea, "TICS");
}

TEST_F(ConfigurationEditorTest, EscapeSkipsTheCheckButYesAppliesItBeforeStoring)
{
    struct Case {
        std::string typed;
        std::string stored;   // in the table and in memory
    };
    const Case cases[] = {
        {"/srv/bbs", "/srv/bbs\\"},
        {std::string(45, 'P'), std::string(45, 'P')},   // the backslash no longer fits the table's field
    };
    for (const Case& c : cases) {
        Application application;
        std::filesystem::remove_all("CTL");
        createConfiguration(application);   // a first start: the table is still open
        keys.pushText(c.typed.c_str());
        keys.play({Key::escape, 'y'});
        editConfiguration(application);
        EXPECT_EQ(stored("VELSETPATH"), c.stored);
        EXPECT_EQ(application.velsetPath, c.stored);
    }
}

TEST_F(ConfigurationEditorTest, NoLeavesTheRecordAndTheSettingsAsTheyWere)
{
    startWith("D:\\BBS\\", "TICFILES");
    keys.pushText("X:\\NEW");
    keys.push(Key::enter);
    keys.pushText("NEWAREA");
    keys.push(Key::escape);
    keys.push('n');
    editConfiguration(application);
    EXPECT_EQ(stored("VELSETPATH"), "D:\\BBS\\");
    EXPECT_EQ(stored("TICAREA"), "TICFILES");
    EXPECT_EQ(application.velsetPath, "D:\\BBS\\");
    EXPECT_EQ(application.ticArea, "TICFILES");
}

TEST_F(ConfigurationEditorTest, EnterOnTheLastFieldGoesBackToTheFirstAndOnlyYNAnswerTheQuestion)
{
    startWith("OLD", "AREA");
    keys.play({Key::enter, Key::enter, 'Z', Key::escape,
            Key::escape, 'q', Key::enter, Key::up, 'N', 'y'});   // 'N' is the answer; 'y' stays unread
    editConfiguration(application);
    EXPECT_EQ(keys.remaining(), 1u);
    EXPECT_EQ(seenText(3, 33, 5, 4), "Z   ");   // the third key was typed into the home path again
    EXPECT_EQ(application.velsetPath, "OLD");
}

TEST_F(ConfigurationEditorTest, LeavesTheScreenAsItFoundIt)
{
    startWith("D:\\BBS\\", "TICFILES");
    screen.paintDesktop("Quillon v1.000");
    const ScreenModel before = display.model();
    keys.play({'x', Key::escape, 'y'});
    editConfiguration(application);
    EXPECT_EQ(std::memcmp(display.model().cells(), before.cells(), screenCells * 2), 0);
}

TEST_F(ConfigurationEditorTest, ATableWithoutTheFieldIsRefusedWithItsName)
{
    {
        std::filesystem::create_directories("CTL");
        Database table("CTL\\_GSET");
        table.addField("REVISION", 'N', 6, 3);
        table.addField("VELSETPATH", 'C', 45, 0);
        table.create();
        table.appendBlank();
        table.close();
    }
    keys.play({Key::escape, 'y'});
    try {
        editConfiguration(application);
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), "TICAREA: Invalid Field.");
    }
}

// The start that created the table runs a sort that fails on a table it cannot open, then the editor:
// that earlier failure is not reported again when the editor closes the configuration table.
TEST_F(ConfigurationEditorTest, ClosesTheTableCreatedInTheSameStartWithoutAFalseFailure)
{
    loadConfiguration(application);   // no table yet: created, and still open
    Database missing("NOSUCH\\FE000001.DBF");
    EXPECT_THROW(missing.open(), DatabaseError);
    keys.play({'D', ':', Key::escape, 'y'});
    EXPECT_NO_THROW(editConfiguration(application));
    EXPECT_EQ(application.velsetPath, "D:\\");
    EXPECT_EQ(stored("VELSETPATH"), "D:\\");
}

}  // namespace
