#pragma once
// The retry question of closeWithRetry in the unattended mode (/S), which never takes the terminal
// over. With a terminal on standard input the dialogue's lines are written as plain lines and one key
// is read: Escape gives up, any other key retries. Without one (cron) nobody can answer: it retries up
// to ten times about a second apart, then gives up as Escape would, saying so on the transcript.
#include <functional>

#include "sorter/retry_prompt.h"

class UnattendedRetryPrompt : public RetryPrompt {
public:
    static constexpr int unansweredRetries = 10;

    // readKey: one key from the terminal, or nothing when standard input is no terminal; the default
    // reads one key from standard input (readSingleKey). pause: the wait between unanswered retries (about a second).
    UnattendedRetryPrompt();
    UnattendedRetryPrompt(std::function<int()> readKey, bool haveTerminal, std::function<void()> pause);

    Answer askRetry(const std::string& listPath, const std::string& reason, int attempt) override;

private:
    std::function<int()> readKey_;
    bool haveTerminal_;
    std::function<void()> pause_;
};
