/*
 * Checks the retry box over a screen filled with a different letter on each row. It covers each
 * key's answer, the restoring of the cells, the cursor and its shape, and where the text lands and
 * wraps, read from the screen as it was seen while the box waited.
 */
#include "shell/interactive_retry_prompt.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/shell_ui_test_fixture.h"
#include "ui/platform/key_codes.h"

namespace {

class InteractiveRetryPromptTest : public ShellUiTest {
protected:
    // A screen in the middle of a transcript: white on black, text on every row, cursor hidden.
    InteractiveRetryPromptTest() {
        screen.setForeground(15);
        screen.setBackground(0);
        screen.setCursorShape(CursorHidden);
        for (int row = 0; row < 25; ++row) {
            screen.setCursor(0, static_cast<std::uint16_t>(row));
            // Row r is 80 copies of 'A' + r, so any cell the box fails to restore shows as a
            // mismatch.
            screen.write(std::string(80, static_cast<char>('A' + row)));
        }
        screen.setCursor(7, 20);
    }
};

TEST_F(InteractiveRetryPromptTest, AsksInAWhiteOnRedBoxAndEscapeAloneGivesUp)
{
    struct Case {
        int key;
        RetryPrompt::Answer answer;
    };
    // Only Escape gives up; a printable key, Enter and an arrow key all retry.
    const Case cases[] = {
        {Key::escape, RetryPrompt::Answer::giveUp},
        {'r', RetryPrompt::Answer::retry},
        {Key::enter, RetryPrompt::Answer::retry},
        {Key::up, RetryPrompt::Answer::retry},
    };
    InteractiveRetryPrompt prompt;
    for (const Case& c : cases) {
        const ScreenModel before = display.model();
        keys.push(c.key);
        // The attempt number, 1 here, is not used by this prompt.
        EXPECT_EQ(prompt.askRetry("D:\\BBS\\DIRFILES\\2\\FE000002.DBF", "Operation not permitted", 1), c.answer);
        EXPECT_EQ(std::memcmp(display.model().cells(), before.cells(), screenCells * 2), 0) << c.key;
        EXPECT_EQ(display.cursorColumn(), 7);
        EXPECT_EQ(display.cursorRow(), 20);
        EXPECT_EQ(display.cursorShape(), CursorHidden);
    }

    // The box: frame columns 9-70, rows 8-15; text from row 9, column 10, below an empty first line.
    EXPECT_EQ(seenText(0, 9, 8, 2), "\xC9\xCD");
    EXPECT_EQ(seenText(0, 10, 9, 60), std::string(60, ' '));
    // " Unable to close " (17) plus the 30-character path make 47 columns, followed here by four
    // blank ones of the box's background.
    EXPECT_EQ(seenText(0, 10, 10, 51), " Unable to close D:\\BBS\\DIRFILES\\2\\FE000002.DBF    ");
    EXPECT_EQ(seenText(0, 10, 11, 25), " Operation not permitted ");
    EXPECT_EQ(seenText(0, 10, 12, 42), " Press any key to retry.  <ESC> to abort. ");
    EXPECT_EQ(seenText(0, 70, 15, 1), "\xBC");
    EXPECT_EQ(seenAttribute(0, 9, 8), 0x4F);
    EXPECT_EQ(seenAttribute(0, 10, 10), 0x4F);
    EXPECT_EQ(seenAttribute(0, 71, 9), 0x08);   // the shadow darkens the transcript beside the box
}

TEST_F(InteractiveRetryPromptTest, ALongPathWrapsInsideTheBox)
{
    const std::string path = "D:\\" + std::string(50, 'D') + "\\FE000002.DBF";
    keys.push(Key::escape);
    InteractiveRetryPrompt prompt;
    prompt.askRetry(path, "Device or resource busy", 3);
    // The text area is 60 columns wide: the label and "D:\" take 20, so 40 of the 50 D's fit and
    // the other 10 wrap onto row 11.
    EXPECT_EQ(seenText(0, 10, 10, 60), " Unable to close D:\\" + std::string(40, 'D'));
    EXPECT_EQ(seenText(0, 10, 11, 23), std::string(10, 'D') + "\\FE000002.DBF");
    // The reason starts on a row of its own after the wrapped path.
    EXPECT_EQ(seenText(0, 10, 12, 24), " Device or resource busy");
}

}  // namespace
