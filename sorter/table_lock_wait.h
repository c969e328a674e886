#pragma once
// Waiting for a table lock that another process holds: a poll that can say what it waits for. After
// about two seconds a line on the transcript names the table ("  Waiting: <path> is locked by another
// process."); the prompt decides how long the wait may go on (Escape in the interactive mode, two
// minutes under /S). Giving up throws LockWaitAbandoned: "<path> is locked by another process; gave up waiting for
// it." The caller then fails the entry at hand, or ends the run for the TIC list itself.
//
// Callers wait only in the order of lock_order.h, and never while holding a live list.
#include <functional>
#include <string>

#include "errors/error.h"

class Database;
class RetryPrompt;

// A wait given up (by the prompt): the entry at hand fails, the run goes on where it can.
class LockWaitAbandoned : public Error {
public:
    using Error::Error;
};

// Locks the open table's whole-table lock (waiting as above); its record count is read again then.
void lockTableWaiting(Database& table, RetryPrompt& prompt);

// The same for any lock: `attempt` tries once and says whether it was granted.
void waitForLockOf(const std::string& tablePath, const std::function<bool()>& attempt, RetryPrompt& prompt);
