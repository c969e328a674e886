/*
 * Tests InputField's editing loop and its kinds; each edit runs at column 10 of row 5 with keys
 * scripted through the UiTest fixture. The tests cover first-key clearing, overwrite and insert
 * mode, the editing keys, the keyboard switches, hot keys and auto-exit. They then check the
 * integer, number and yes/no fields, KeyReader, waitKey and the validation callbacks. Most of them
 * read back the bound value, the field's position or the screen text after edit returns.
 */
#include "ui/input_field.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/ui_test_fixture.h"
#include "ui/key_reader.h"
#include "ui/number_field.h"
#include "ui/value_fields.h"

namespace {
class InputFieldTest : public UiTest {
protected:
    // Edits at column 10 of row 5.
    int editAt(InputField& field) {
        screen.setCursor(10, 5);
        // edit takes its column and row from wherever the screen cursor stands.
        return field.edit(keyboard);
    }
};

TEST_F(InputFieldTest, FirstTypedCharacterReplacesTheOldText) {
    std::string value = "ABC";
    StringField field(value, 10);
    // 'x' is the first key, so it replaces "ABC"; the blanks after it show the old text wiped from
    // the screen.
    keys.pushText("x");
    keys.push(Key::enter);
    EXPECT_EQ(editAt(field), Key::enter);
    EXPECT_EQ(value, "x");
    EXPECT_EQ(text(10, 5, 11), "x          ");
    EXPECT_EQ(screen.cursorShape(), CursorHidden);
}

TEST_F(InputFieldTest, AnEditingKeyFirstKeepsTheOldText) {
    std::string value = "ABC";
    StringField field(value, 10);
    // Right is an editing key, so the old text stays and 'x' overwrites the B at position 1.
    keys = {Key::right, 'x', Key::enter};
    editAt(field);
    EXPECT_EQ(value, "AxC");
    EXPECT_EQ(text(10, 5, 3), "AxC");
}

TEST_F(InputFieldTest, TypingAtTheLastPositionOverwritesIt) {
    std::string value;
    StringField field(value, 3);
    // 'c' lands on the last position and the cursor stays there, so 'd' and then 'e' overwrite it
    // in turn.
    keys = {'a', 'b', 'c', 'd', 'e'};
    keys.push(Key::enter);
    editAt(field);
    EXPECT_EQ(value, "abe");
    EXPECT_EQ(field.position(), 2);
}

TEST_F(InputFieldTest, InsertModeDropsTheLastCharacterOfAFullField) {
    std::string value = "ABC";
    StringField field(value, 3);
    keyboard.insertMode = true;
    // Insert mode in a full field drops the last character, giving "xAB".
    keys = {Key::home, 'x'};
    keys.push(Key::escape);
    EXPECT_EQ(editAt(field), Key::escape);
    EXPECT_EQ(value, "xAB");
    EXPECT_EQ(field.position(), 1);
    EXPECT_EQ(text(10, 5, 3), "xAB");
    EXPECT_TRUE(keyboard.insertMode);
}

TEST_F(InputFieldTest, InsertKeyTogglesTheModeAndTheCursorShape) {
    // Statics, because the hot-key handler is a lambda without captures; it reads the shape while
    // editing is still on, before edit hides the cursor.
    static std::uint16_t shapeSeen = 0;
    static Screen* seen = nullptr;
    seen = &screen;
    keyboard.addHotKey(Key::function(9), [] { shapeSeen = seen->cursorShape(); });
    std::string value = "AB";
    StringField field(value, 5);
    keys = {Key::insert, Key::function(9)};
    editAt(field);
    EXPECT_TRUE(keyboard.insertMode);
    EXPECT_EQ(shapeSeen, CursorBlock);
    keys = {Key::function(9)};
    editAt(field);
    EXPECT_EQ(shapeSeen, CursorBlock);   // an edit starts in the mode the last one left
    keys = {Key::insert, Key::function(9)};
    editAt(field);
    EXPECT_EQ(shapeSeen, CursorNormal);
    EXPECT_FALSE(keyboard.insertMode);
}

TEST_F(InputFieldTest, EndWalksWordsThenStopsOnTheLastPosition) {
    std::string value = "AB CD";
    StringField field(value, 8);
    // On "AB CD" in width 8, End stops at 2, then 5, then 7, the last position; the cursor ends at
    // column 10 + 7.
    keys = {Key::home, Key::end};
    keys.push(Key::escape);
    editAt(field);
    EXPECT_EQ(field.position(), 2);
    keys = {Key::end, Key::escape};
    editAt(field);
    EXPECT_EQ(field.position(), 5);
    keys = {Key::end, Key::escape};
    editAt(field);
    EXPECT_EQ(field.position(), 7);
    EXPECT_EQ(cursorColumn(), 17);
}

TEST_F(InputFieldTest, BackspaceDeleteAndCtrlY) {
    std::string value = "ABCD";
    StringField field(value, 6);
    // Backspace and Left at 0 do nothing; End then Backspace removes the D, and Home then Delete
    // removes the A.
    keys = {Key::backspace, Key::left, Key::end, Key::backspace, Key::home, Key::del};
    keys.push(Key::enter);
    editAt(field);
    EXPECT_EQ(value, "BC");   // Backspace and Left at 0 did nothing
    EXPECT_EQ(text(10, 5, 6), "BC    ");
    // Ctrl-Y blanks all six cells of the width.
    keys = {Key::ctrlY, Key::enter};
    editAt(field);
    EXPECT_EQ(value, "");
    EXPECT_EQ(text(10, 5, 6), "      ");
}

TEST_F(InputFieldTest, UpperCaseSwitchTurnsLettersUp) {
    std::string value;
    StringField field(value, 4);
    keyboard.upperCase = true;
    // Upper case changes letters only; the digit stays as typed.
    keys.pushText("ab1");
    keys.push(Key::enter);
    editAt(field);
    EXPECT_EQ(value, "AB1");
}

TEST_F(InputFieldTest, HotKeysEndEditingAndRunTheirHandler) {
    static int calls = 0;
    keyboard.addHotKey(Key::function(2), [] { ++calls; });
    std::string value = "v";
    StringField field(value, 4);
    keys = {Key::function(2)};
    EXPECT_EQ(editAt(field), Key::function(2));
    EXPECT_EQ(calls, 1);
    keys = {Key::up, Key::escape};   // Up is no hot key outside a form: ignored
    EXPECT_EQ(editAt(field), Key::escape);
}

TEST_F(InputFieldTest, AutoExitLeavesAtTheEdges) {
    keyboard.autoExit = true;
    std::string value = "AB";
    StringField field(value, 3);
    // Left at position 0 leaves at once.
    keys = {Key::left};
    EXPECT_EQ(editAt(field), Key::left);
    // End stops at 2, the last position of width 3, where Right leaves.
    keys = {Key::end, Key::right};
    EXPECT_EQ(editAt(field), Key::right);
    keyboard.clearOnFirstKey = false;
    keys = {'z'};   // typing in the last position (where Right stopped) puts the character in first
    EXPECT_EQ(editAt(field), 'z');
    EXPECT_EQ(value, "ABz");
}

TEST_F(InputFieldTest, IntegerFieldTakesDigitsAndALeadingMinusOnly) {
    std::int32_t value = 42;
    IntegerField field(value, 6);
    // The first '-' is accepted at position 0 and clears 42; 'a' and the second '-', which is not
    // at the start, are refused.
    keys = {'-', '1', 'a', '-', '2'};
    keys.push(Key::enter);
    editAt(field);
    EXPECT_EQ(value, -12);
    // '7' clears the old value, and Backspace then empties the text.
    keys = {'7', Key::backspace, Key::enter};
    editAt(field);
    EXPECT_EQ(value, 0);   // empty text stores 0
}

// A minus sign typed first wipes the old value even where an earlier edit left the cursor inside
// it, and then stands at the start.
TEST_F(InputFieldTest, AMinusSignTypedFirstReplacesTheOldNumber) {
    struct Case {
        int decimals;   // -1: an integer field
        int keptPosition;
        double expected;
        const char* shown;
    };
    const Case cases[] = {
        {-1, 0, -5, "-5    "},
        {-1, 2, -5, "-5    "},
        {2, 0, -7, "-7.00 "},
        {2, 3, -7, "-7.00 "},
        {0, 2, -7, "-7.   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "decimals " << c.decimals << ", position " << c.keptPosition);
        std::int32_t integer = 123;
        double number = 12.5;
        IntegerField integerField(integer, 6);
        NumberField numberField(number, 6, c.decimals < 0 ? 0 : c.decimals);
        // The same keys go to either kind through the base class.
        InputField& field = c.decimals < 0 ? static_cast<InputField&>(integerField) : numberField;
        field.setPosition(c.keptPosition);
        keys = {'-', c.decimals < 0 ? '5' : '7', Key::enter};
        editAt(field);
        EXPECT_DOUBLE_EQ(c.decimals < 0 ? integer : number, c.expected);
        EXPECT_EQ(text(10, 5, 6), c.shown);
    }
}

TEST_F(InputFieldTest, NumberFieldFirstDigitGoesBeforeThePoint) {
    double value = 12.5;
    NumberField field(value, 8, 2);
    screen.setCursor(10, 5);
    // Escape alone shows the loaded value: 12.5 with two decimals as "12.50".
    keys = {Key::escape};
    field.edit(keyboard);
    EXPECT_EQ(text(10, 5, 8), "12.50   ");
    // '7' as the first key replaces the value, and the two decimals are kept as zeros.
    keys = {'7', Key::enter};
    editAt(field);
    EXPECT_DOUBLE_EQ(value, 7.0);
    EXPECT_EQ(text(10, 5, 8), "7.00    ");
}

TEST_F(InputFieldTest, NumberFieldDecimalsOverwriteAndKeepTheirCount) {
    double value = 3.25;
    NumberField field(value, 8, 2);
    keyboard.insertMode = true;
    keys = {Key::home, '.', '9', '8', '7'};   // Home is an editing key: no clearing
    keys.push(Key::enter);
    editAt(field);
    EXPECT_DOUBLE_EQ(value, 3.98);            // 7 fell beyond the decimals
    keys = {Key::end, Key::backspace, Key::enter};
    editAt(field);
    EXPECT_EQ(field.text(), "3.90");
    keys = {Key::home, Key::right, Key::del, Key::home, Key::del, Key::enter};
    editAt(field);
    EXPECT_EQ(field.text(), "0.90");          // Delete on the point did nothing; the 3 went
    EXPECT_TRUE(keyboard.insertMode);         // the user's mode survived the overwrites
}

TEST_F(InputFieldTest, NumberFieldRefusesDigitsWhenThereIsNoRoomLeftOfThePoint) {
    double value = 123.45;
    NumberField field(value, 6, 2);           // "123.45" fills the width
    // Three Rights put the cursor on the point; a '9' there would need a fourth place left of the
    // point in a width of 6.
    keys = {Key::home, Key::right, Key::right, Key::right, '9', Key::enter};
    editAt(field);
    EXPECT_DOUBLE_EQ(value, 123.45);
}

TEST_F(InputFieldTest, NumberFieldWithoutDecimals) {
    // Without decimals the format keeps only the decimals the value has, and a whole number ends
    // with the point.
    EXPECT_EQ(NumberField::format(2.5, 0), "2.5");
    EXPECT_EQ(NumberField::format(3.0, 0), "3.");
    EXPECT_EQ(NumberField::format(-1.125, 2), "-1.12");
    double value = 2.5;
    NumberField field(value, 8, 0);
    keys = {'4', '.', '2', '5', Key::enter};
    editAt(field);
    EXPECT_DOUBLE_EQ(value, 4.25);
}

TEST_F(InputFieldTest, YesNoFieldTakesOnlyItsLetters) {
    bool value = false;
    YesNoField field(value);
    // A lower-case 'y' is shown as "Y".
    keys = {'y', Key::enter};
    editAt(field);
    EXPECT_TRUE(value);
    EXPECT_EQ(text(10, 5, 1), "Y");
    // 'x' is refused, and 'n' turns the value off.
    keys = {'x', 'n', Key::escape};   // Escape stores what is shown
    EXPECT_EQ(editAt(field), Key::escape);
    EXPECT_FALSE(value);
}

TEST_F(InputFieldTest, KeyReaderWaitsForAnAcceptedKey) {
    KeyReader reader(std::string("YNyn"));
    // Escape, Enter and 'x' are not in the accepted set, so reading goes on past them until 'n'.
    keys = {Key::escape, Key::enter, 'x', 'n', 'Y'};
    EXPECT_EQ(reader.edit(keyboard), 'n');
    EXPECT_EQ(reader.key(), 'n');
}

TEST_F(InputFieldTest, WaitKeyReturnsAnyKey) {
    // waitKey returns the code of any key, special keys included.
    keys = {Key::up, Key::enter, 'a'};
    EXPECT_EQ(waitKey(), 18432);
    EXPECT_EQ(waitKey(), 13);
    EXPECT_EQ(waitKey(), 97);
}

TEST_F(InputFieldTest, ValidationCallbacksAnswerRejects) {
    std::string text = "bad";
    StringField field(text, 5);
    // Without a callback rejects is false; the callback sees the bound value without any editing.
    EXPECT_FALSE(field.rejects());
    field.setStringCheck([](std::string* value) { return *value == "bad"; });
    EXPECT_TRUE(field.rejects());
}
}  // namespace
