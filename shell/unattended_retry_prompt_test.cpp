/*
 * Tests UnattendedRetryPrompt with an injected key reader and pause counter, so no terminal is
 * read and no time passes; the fixture sends std::cout to a string stream to check the transcript
 * lines.
 */
#include "shell/unattended_retry_prompt.h"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

class UnattendedPrompt : public ::testing::Test {
protected:
    // rdbuf returns the previous buffer, kept so the destructor can put std::cout back for later
    // tests.
    UnattendedPrompt() : saved_(std::cout.rdbuf(transcript.rdbuf())) {}
    ~UnattendedPrompt() override { std::cout.rdbuf(saved_); }
    std::ostringstream transcript;

private:
    std::streambuf* saved_;
};

TEST_F(UnattendedPrompt, AtATerminalEscapeGivesUpAndAnyOtherKeyRetries)
{
    struct Case { int key; RetryPrompt::Answer answer; } cases[] = {
        {27, RetryPrompt::Answer::giveUp},
        {'r', RetryPrompt::Answer::retry},
        {13, RetryPrompt::Answer::retry},
        {0, RetryPrompt::Answer::retry},   // a cursor key
    };
    for (const Case& c : cases) {
        int pauses = 0;
        UnattendedRetryPrompt prompt([&] { return c.key; }, true, [&] { ++pauses; });
        EXPECT_EQ(prompt.askRetry("\\BBS\\DIRFILES\\2\\FE000002.DBF", "Device or resource busy", 1), c.answer);
        // An answer from the terminal never pauses, whatever the key.
        EXPECT_EQ(pauses, 0);
    }
    EXPECT_NE(transcript.str().find(" Unable to close \\BBS\\DIRFILES\\2\\FE000002.DBF\n Device or resource busy\n"
                                    " Press any key to retry.  <ESC> to abort.\n"),
              std::string::npos);
}

TEST_F(UnattendedPrompt, WithoutATerminalRetriesTenTimesASecondApartThenGivesUp)
{
    int pauses = 0;
    // The key reader returns Escape, yet without a terminal it is never asked: all eleven answers
    // come from the attempt count.
    UnattendedRetryPrompt prompt([] { return 27; }, false, [&] { ++pauses; });
    for (int attempt = 1; attempt <= 10; ++attempt)
        ASSERT_EQ(prompt.askRetry("L.DBF", "busy", attempt), RetryPrompt::Answer::retry);
    EXPECT_EQ(prompt.askRetry("L.DBF", "busy", 11), RetryPrompt::Answer::giveUp);
    // Ten retries mean ten pauses; the give-up on attempt 11 does not pause.
    EXPECT_EQ(pauses, 10);
    EXPECT_NE(transcript.str().find(" Unable to close L.DBF: busy; retry 1 of 10 in a second.\n"), std::string::npos);
    EXPECT_NE(transcript.str().find(" Unable to close L.DBF: busy; gave up after 10 retries; the list stays as it "
                                    "was.\n"),
              std::string::npos);
}
