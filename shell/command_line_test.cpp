#include "shell/command_line.h"

#include <gtest/gtest.h>

#include "shell/application.h"
#include "sorter/retry_prompt.h"

TEST(CommandLine, RecognisesSlashSInAnyCaseAndLength)
{
    for (const char* word : {"/S", "/s", "/Sort", "/sX"})
        EXPECT_TRUE(isSortSwitch(word)) << word;
    for (const char* word : {"-S", "S", "x/S", "/", "", " /S", "/T"})
        EXPECT_FALSE(isSortSwitch(word)) << word;
}

namespace {
struct NeverAsked : RetryPrompt {
    Answer askRetry(const std::string&, const std::string&, int) override { return Answer::giveUp; }
};
}  // namespace

TEST(CommandLine, WithoutASortSwitchNothingRuns)
{
    Application application;
    NeverAsked prompt;
    char program[] = "quillon", other[] = "-S", word[] = "x/S";
    char* argv[] = {program, other, word, nullptr};
    EXPECT_FALSE(processCommandLine(3, argv, application, prompt));
    EXPECT_FALSE(processCommandLine(1, argv, application, prompt));
}
