/*
 * Tests FieldGroup and TableForm through the UiTest fixture. keys is the queue of scripted keys
 * the keyboard reads, and text and attributeAt read back what the form drew. Each test runs a form
 * until a scripted Escape, Enter or hot key ends it. It then checks the bound values, the screen,
 * the positions seen from a hot-key handler, or which hot keys remain.
 */
#include "ui/form.h"

#include <gtest/gtest.h>

#include <string>

#include "data/database.h"
#include "testing/temporary_directory.h"
#include "testing/ui_test_fixture.h"
#include "ui/number_field.h"
#include "ui/table_form.h"
#include "ui/value_fields.h"

namespace {
class FormTest : public UiTest {
protected:
    // Three text fields of widths 10, 4 and 10 on rows 3-5, labels at column 2.
    FormTest() : group(4, 7) {
        for (int i = 0; i < 3; ++i) {
            // The middle field is only four wide, so carried positions must be clamped on the way
            // into it.
            auto input = std::make_unique<StringField>(values[i], i == 1 ? 4 : 10);
            fields[i] = &group.addField(std::move(input), labels[i], 2, static_cast<std::uint16_t>(3 + i));
        }
    }
    std::string values[3] = {"one", "two", "three"};
    const char* labels[3] = {"First:", "Second:", "Third:"};
    LabeledField* fields[3];
    // Declared last, so the group is destroyed before the strings its fields are bound to.
    FieldGroup group;
};

TEST_F(FormTest, DrawsLabelsInTheCurrentColoursAndValuesInTheInputColours) {
    screen.setForeground(0);
    screen.setBackground(3);
    keys = {Key::escape};
    group.run();
    EXPECT_EQ(text(2, 3, 17), "First: one       ");
    EXPECT_EQ(text(2, 4, 13), "Second: two  ");
    // The attribute holds the background in its high nibble and the foreground in its low one:
    // background 3 with foreground 0 gives 0x30, and the input colours 7 and 4 give 0x74.
    EXPECT_EQ(attributeAt(2, 3), 0x30);
    // "First: " is seven wide, so the ten-wide input covers columns 9 to 18.
    EXPECT_EQ(attributeAt(9, 3), 0x74);
    EXPECT_EQ(attributeAt(18, 3), 0x74);   // the whole input width
    // Column 19 lies past the input area, so the form leaves it untouched.
    EXPECT_EQ(attributeAt(19, 3), 0x07);
    EXPECT_EQ(screen.attribute(), 0x30);   // the screen's colours are put back
}

TEST_F(FormTest, EnterMovesOnAndReturnsOnTheLastField) {
    keys = {Key::enter, Key::enter};
    // The third Enter lands on the last field and ends the run, so no scripted key is left unread.
    keys.push(Key::enter);
    EXPECT_EQ(group.run(), Key::enter);
    EXPECT_EQ(keys.remaining(), 0u);
}

TEST_F(FormTest, DownFromTheLastAndUpFromTheFirstWrapAround) {
    // Each typed letter is the first key of its edit and so replaces the whole old value.
    keys = {Key::up, 'x', Key::down, 'y', Key::escape};
    EXPECT_EQ(group.run(), Key::escape);
    EXPECT_EQ(values[2], "x");   // Up from the first went to the last
    EXPECT_EQ(values[0], "y");   // Down from the last went to the first
}

TEST_F(FormTest, PageKeysMoveLikeArrowsAndAreHotKeysOnlyWhileTheFormRuns) {
    keys = {Key::pageDown, Key::pageDown, 'z', Key::pageUp, Key::escape};
    group.run();
    EXPECT_EQ(values[2], "z");
    // Escape is still a hot key afterwards, so the form removed only its own navigation keys.
    EXPECT_FALSE(keyboard.dispatchHotKey(Key::up));
    EXPECT_FALSE(keyboard.dispatchHotKey(Key::pageDown));
    EXPECT_TRUE(keyboard.dispatchHotKey(Key::escape));
}

TEST_F(FormTest, TabAndShiftTabMoveAsDownAndUp) {
    keys = {Key::shiftTab, 'x', Key::tab, 'y', Key::tab, 'z', Key::escape};
    group.run();
    EXPECT_EQ(values[2], "x");   // Shift-Tab from the first went to the last
    EXPECT_EQ(values[0], "y");   // Tab from the last went to the first
    EXPECT_EQ(values[1], "z");
    EXPECT_FALSE(keyboard.dispatchHotKey(Key::tab));
}

TEST_F(FormTest, APasteTypesIntoTheFieldAndAnAltKeyDoesNothing) {
    // Key::pasted marks a character as pasted; the scan key is neither a character the field takes
    // nor a hot key, so it changes nothing.
    keys = {Key::pasted('a'), Key::pasted('b'), Key::scan(21), Key::pasted('c'), Key::escape};
    EXPECT_EQ(group.run(), Key::escape);
    EXPECT_EQ(values[0], "abc");   // the first pasted character replaced the old value, as typing does
}

TEST_F(FormTest, ARejectedValueCannotBeLeftExceptWithEscape) {
    fields[1]->input().setStringCheck([](std::string*) { return true; });
    // Enter reaches the second field; its rejection then holds Enter, Down, Up and PgDn there, and
    // each re-edit clears on its first key, so 'q' replaces "two".
    keys = {Key::enter, Key::enter, Key::down, Key::up, Key::pageDown, 'q', Key::escape};
    EXPECT_EQ(group.run(), Key::escape);
    EXPECT_EQ(values[1], "q");   // Escape left with the typed value stored
    EXPECT_EQ(values[2], "three");
}

TEST_F(FormTest, KeepColumnCarriesThePositionOverWithinTheNextFieldsWidth) {
    group.keepColumn = true;
    fields[0]->input().setPosition(0);
    // End twice on "one" padded to 10: the end of the word, then the last position.
    static int seenPosition = -1;
    // Statics, because the hot-key handler is a lambda without captures; it runs while the second
    // field is being edited.
    static LabeledField* second = nullptr;
    second = fields[1];
    keyboard.addHotKey(Key::function(9), [] { seenPosition = second->input().position(); });
    // Right cannot pass the last position, 9; two Lefts then give 7, which Down carries into the
    // second field, where it is clamped to that field's last position, 3.
    keys = {Key::end, Key::end, Key::right, Key::left, Key::left, Key::down, Key::function(9)};
    group.run();
    EXPECT_EQ(seenPosition, 3);   // from position 7 into a field of width 4
}

TEST_F(FormTest, WithoutKeepColumnAFieldKeepsItsOwnPosition) {
    fields[1]->input().setPosition(2);
    static int seenPosition = -1;
    static LabeledField* second = nullptr;
    second = fields[1];
    keyboard.addHotKey(Key::function(9), [] { seenPosition = second->input().position(); });
    // End moves only the first field's position; Down without keepColumn leaves the second field
    // at its own 2.
    keys = {Key::end, Key::down, Key::function(9)};
    group.run();
    EXPECT_EQ(seenPosition, 2);
    keys = {Key::enter, Key::function(9)};   // Enter starts the next field at its beginning
    // Starting from the first field, Enter sets the next field's position to 0.
    group.run(fields[0]);
    EXPECT_EQ(seenPosition, 0);
}

using FieldGroupTest = UiTest;

TEST_F(FieldGroupTest, AnEmptyGroupReturnsZero) {
    FieldGroup group(4, 7);
    EXPECT_EQ(group.run(), 0);
    // The navigation keys are removed even on the early return for an empty group.
    EXPECT_FALSE(keyboard.dispatchHotKey(Key::down));
}

class TableFormTest : public UiTest {
protected:
    // Members are built in declaration order, so the directory and engine exist before the table
    // is built with them.
    TableFormTest() : table(dir / "CONFIG", &engine) {
        // The arguments are name, type letter, width and decimals; RATE with decimals and COUNT
        // without them get different input fields.
        table.addField("HOMEDIR", 'C', 20, 0);
        table.addField("ACTIVE", 'L', 1, 0);
        table.addField("RATE", 'N', 8, 2);
        table.addField("COUNT", 'N', 5, 0);
        table.addField("SINCE", 'D', 8, 0);
        table.addField("BIG", 'N', 12, 0);
        table.create();
        table.appendBlank();
        table.field("HOMEDIR").assign("C:\\BBS\\");
        table.field("ACTIVE").assign("T");
        table.field("RATE").assignDouble(12.5);
        table.field("COUNT").assignLong(42);
        table.field("SINCE").assign("12/10/95");
    }
    TemporaryDirectory dir;
    EngineContext engine;
    Database table;
};

TEST_F(TableFormTest, EachTableFieldGetsTheInputFieldItsTypeCallsFor) {
    TableForm form(table, 4, 7);
    // Labels plus one blank place the inputs: "Home: " puts the value at column 6, "Active: " at 8
    // and "Count: " at 7.
    InputField& home = form.addField("HOMEDIR", "Home:", 0, 1).input();
    InputField& active = form.addField("ACTIVE", "Active:", 0, 2).input();
    InputField& rate = form.addField("RATE", "Rate:", 0, 3).input();
    InputField& count = form.addField("COUNT", "Count:", 0, 4).input();
    InputField& since = form.addField("SINCE", "Since:", 0, 5).input();
    EXPECT_NE(dynamic_cast<StringField*>(&home), nullptr);
    EXPECT_EQ(home.width(), 20);
    EXPECT_NE(dynamic_cast<YesNoField*>(&active), nullptr);
    EXPECT_EQ(active.width(), 1);
    EXPECT_NE(dynamic_cast<NumberField*>(&rate), nullptr);
    EXPECT_EQ(rate.width(), 8);
    EXPECT_NE(dynamic_cast<IntegerField*>(&count), nullptr);
    EXPECT_NE(dynamic_cast<StringField*>(&since), nullptr);
    keys = {Key::escape};
    form.run();
    EXPECT_EQ(text(6, 1, 8), "C:\\BBS\\ ");
    EXPECT_EQ(text(8, 2, 1), "Y");
    // The number field shows its two decimals, so 12.5 appears as "12.50".
    EXPECT_EQ(text(6, 3, 8), "12.50   ");
    EXPECT_EQ(text(7, 4, 2), "42");
    EXPECT_EQ(text(7, 5, 8), "12/10/95");
}

TEST_F(TableFormTest, StoreAllWritesWhatWasTypedEvenAfterEscape) {
    TableForm form(table, 4, 7);
    form.addField("HOMEDIR", "Home:", 0, 1);
    form.addField("ACTIVE", "Active:", 0, 2);
    form.addField("RATE", "Rate:", 0, 3);
    // As first keys, 'D' replaces the home directory, 'n' the logical value and '7' the rate;
    // Escape then ends the form on the rate field.
    keys = {'D', ':', '\\', Key::enter, 'n', Key::enter, '7', Key::escape};
    EXPECT_EQ(form.run(), Key::escape);
    // The record is unchanged until storeAll: it still holds the old text padded to the field's 20
    // characters.
    EXPECT_EQ(table.field("HOMEDIR").text(), std::string("C:\\BBS\\") + std::string(13, ' '));   // not yet
    form.storeAll();
    std::string home;
    table.field("HOMEDIR").get(home, StripMode::trailing);
    EXPECT_EQ(home, "D:\\");
    EXPECT_EQ(table.field("ACTIVE").firstChar(), 'N');
    EXPECT_DOUBLE_EQ(table.field("RATE").asDouble(), 7.0);
}

TEST_F(TableFormTest, LoadAllRereadsTheRecord) {
    TableForm form(table, 4, 7);
    form.addField("COUNT", "Count:", 0, 4);
    table.field("COUNT").assignLong(7);
    // The blank after the 7 shows that the earlier "42" is no longer on screen.
    form.loadAll();
    keys = {Key::escape};
    form.run();
    EXPECT_EQ(text(7, 4, 2), "7 ");
}

TEST_F(TableFormTest, AWholeNumberBeyond32BitsShowsAsTheNearestOne) {
    struct Case {
        long stored;
        const char* shown;
    };
    // BIG has no decimals, so it gets a 32-bit integer field; values beyond that range show as the
    // nearest limit, padded to the width of 12.
    const Case cases[] = {
        {42, "42          "},
        {99999999999, "2147483647  "},
        {-99999999999, "-2147483648 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        table.field("BIG").assignLong(c.stored);
        // A new form for each case, so each one loads the value just assigned.
        TableForm form(table, 4, 7);
        form.addField("BIG", "Big:", 0, 6);
        keys = {Key::escape};
        form.run();
        EXPECT_EQ(text(5, 6, 12), c.shown);
    }
}

TEST_F(TableFormTest, AMissingFieldOrAClosedTableRaisesTheTablesError) {
    TableForm form(table, 4, 7);
    try {
        form.addField("NOSUCH", "x", 0, 0);
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        // The table's own error text is passed through unchanged.
        EXPECT_EQ(error.message(), "NOSUCH: Invalid Field.");
    }
    table.close();
    try {
        form.addField("HOMEDIR", "x", 0, 0);
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), "Attempt to access invalid database.");
    }
    keys = {};
    // The failed addField calls added nothing, so run returns 0 as for any empty group.
    EXPECT_EQ(form.run(), 0);   // nothing was added
}
}  // namespace
