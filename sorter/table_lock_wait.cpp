/*
 * Polls a lock every 200 ms until it is granted, printing one waiting line once two seconds have
 * passed. Before each further try it asks the prompt whether to go on; a refusal throws
 * LockWaitAbandoned naming the table.
 */
#include "sorter/table_lock_wait.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "data/database.h"
#include "data/platform/stop_point.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/retry_prompt.h"

namespace {

constexpr std::chrono::milliseconds pollInterval{200};
constexpr std::chrono::seconds reportAfter{2};

}  // namespace

void waitForLockOf(const std::string& tablePath, const std::function<bool()>& attempt, RetryPrompt& prompt)
{
    // A lock granted at the first try asks the prompt nothing and prints nothing.
    if (attempt())
        return;
    stopPoint("lock-refused");
    const auto started = std::chrono::steady_clock::now();
    bool reported = false;
    for (;;) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (!reported && waited >= reportAfter) {
            std::cout << "  Waiting: " << displayable(tablePath) << " is locked by another process." << std::endl;
            reported = true;
        }
        // The prompt is asked before every sleep, so a prompt that refuses at once is still asked
        // once, with the time waited so far.
        if (!prompt.keepWaiting(tablePath, waited))
            throw LockWaitAbandoned(displayable(tablePath) + " is locked by another process; gave up waiting for it.");
        std::this_thread::sleep_for(pollInterval);
        if (attempt())
            return;
    }
}

void lockTableWaiting(Database& table, RetryPrompt& prompt)
{
    waitForLockOf(table.fileName(), [&table] { return table.tryLockFile(); }, prompt);
}
