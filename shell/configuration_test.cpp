/*
 * Tests loadConfiguration against tables written by hand in a fresh temporary directory. They
 * cover creation on a first start, accepted and refused REVISION values, and a table without a
 * record. The table name is relative, so the fixture moves the current directory into the
 * temporary one.
 */
#include "shell/configuration.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "errors/error.h"
#include "testing/temporary_directory.h"

// Each test works in a fresh directory, as the program works in its own.
class ConfigurationTest : public ::testing::Test {
protected:
    // previous_ is read before the move. The destructor body restores it before tmp is destroyed,
    // so the process never stands in a removed directory.
    ConfigurationTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(tmp.path()); }
    ~ConfigurationTest() override { std::filesystem::current_path(previous_); }

    // The table with its three fields, open and empty.
    static void createTable(Database& table)
    {
        std::filesystem::create_directories("CTL");
        table.addField("REVISION", 'N', 6, 3);
        table.addField("VELSETPATH", 'C', 45, 0);
        table.addField("TICAREA", 'C', 8, 0);
        table.create();
    }

    // Assigns raw text rather than numbers, so REVISION can hold blanks or letters. Closing writes
    // the record out.
    void writeTable(const char* revision, const char* velsetPath, const char* ticArea)
    {
        Database table("CTL\\_GSET");
        createTable(table);
        table.appendBlank();
        table.field("REVISION").assign(revision);
        table.field("VELSETPATH").assign(velsetPath);
        table.field("TICAREA").assign(ticArea);
        table.close();
    }

    TemporaryDirectory tmp;

private:
    std::filesystem::path previous_;
};

TEST_F(ConfigurationTest, FirstStartCreatesTheTableWithBlankSettings)
{
    Application application;
    loadConfiguration(application);
    EXPECT_TRUE(application.velsetPath.empty());
    EXPECT_TRUE(application.ticArea.empty());
    // A newly created table stays open after loading, so it is closed before reopening.
    application.configurationTable.close();

    Database table("CTL\\_GSET");
    table.open();
    // REVISION N 6.3 holds " 1.000", and an empty VELSETPATH is 45 blanks.
    EXPECT_EQ(std::string(table.field("REVISION").contents(), 6), " 1.000");
    EXPECT_EQ(std::string(table.field("VELSETPATH").text()), std::string(45, ' '));
    table.close();
}

TEST_F(ConfigurationTest, AcceptsRevisionsFromOneOnAndTrimsTheSettings)
{
    for (const char* revision : {" 1.000", " 2.500"}) {
        writeTable(revision, "  /srv/bbs  ", " TICS");
        Application application;
        loadConfiguration(application);
        EXPECT_EQ(application.velsetPath, "/srv/bbs");   // no backslash is added here
        EXPECT_EQ(application.ticArea, "TICS");
    }
}

TEST_F(ConfigurationTest, RefusesALowerBlankOrNonNumericRevision)
{
    // Blank and non-numeric text read as lower than the program's revision and are refused too.
    for (const char* revision : {" 0.999", "      ", "  abc", " 0.500"}) {
        writeTable(revision, "\\BBS\\", "TICS");
        Application application;
        try {
            loadConfiguration(application);
            ADD_FAILURE() << "accepted REVISION '" << revision << "'";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "REVISION");
        }
        // The refusal comes after the table was opened, so the test closes it.
        application.configurationTable.close();
    }
}

TEST_F(ConfigurationTest, ATableWithoutARecordIsRefusedWithHowToMendIt)
{
    Database empty("CTL\\_GSET");
    createTable(empty);
    empty.close();
    Application application;
    try {
        loadConfiguration(application);
        ADD_FAILURE() << "accepted a table without a record";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "CTL\\_GSET.DBF holds no record: delete it and start Quillon again to make a new "
                               "one (then set VELSETPATH and TICAREA), or add one record with REVISION 1.000 to it.");
    }
    // Here loadConfiguration closed the table itself before throwing.
    EXPECT_FALSE(application.configurationTable.isValid());
}
