#pragma once
// The questions of the sort in the interactive mode. The retry question of closeWithRetry: a framed box, white on red, over
// whatever the sort has written (text area columns 10-69, rows 9-14). One key answers: Escape gives
// up, any other key retries. The cells under the box come back afterwards.
#include "sorter/retry_prompt.h"

class InteractiveRetryPrompt : public RetryPrompt {
public:
    Answer askRetry(const std::string& listPath, const std::string& reason, int attempt) override;
    // A wait for a table lock goes on until Escape is pressed; other keys are dropped.
    bool keepWaiting(const std::string& tablePath, std::chrono::milliseconds waited) override;
};
