/*
 * Checks which words count as "/S" and that a command line without one runs no sort.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include "shell/application.h"
#include "shell/options.h"
#include "sorter/retry_prompt.h"

TEST(CommandLine, RecognisesSlashSInAnyCaseAndLength)
{
    for (const char* word : {"/S", "/s", "/Sort", "/sX"})
        EXPECT_TRUE(isSortSwitch(word)) << word;
    for (const char* word : {"-S", "S", "x/S", "/", "", " /S", "/T"})
        EXPECT_FALSE(isSortSwitch(word)) << word;
}

namespace {
// Gives up on any retry question; with no run started it is never asked.
struct NeverAsked : RetryPrompt {
    Answer askRetry(const std::string&, const std::string&, int) override { return Answer::giveUp; }
};
}  // namespace

TEST(CommandLine, WithoutASortSwitchNothingRuns)
{
    // The settings are empty, so any sort would throw in requireHomeDirectory. A plain false
    // return shows that no run began.
    Application application;
    NeverAsked prompt;
    const char* argv[] = {"quillon", "x/S", "S", "/T"};
    EXPECT_FALSE(processCommandLine(readCommandLine(4, argv, "/start"), application, prompt));
    // A count of 1 passes only the program's name.
    EXPECT_FALSE(processCommandLine(readCommandLine(1, argv, "/start"), application, prompt));
}
