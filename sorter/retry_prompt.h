#pragma once
// The one question the sorter asks a person: a file list could not be put in place (typically because
// the BBS holds it open). The shell connects the answer to whoever can give it: the framed dialogue in
// the interactive mode, a key or a timed retry in the unattended mode.
#include <chrono>
#include <string>

class RetryPrompt {
public:
    enum class Answer { retry, giveUp };

    virtual ~RetryPrompt() = default;
    // listPath: the OS/2 path of the list; reason: the system's error text. attempt counts the failures
    // of this one replacement, from 1; an answer "retry" makes the caller try again at once.
    virtual Answer askRetry(const std::string& listPath, const std::string& reason, int attempt) = 0;

    // A table lock the run needs is held by another process: asked every fraction of a second while the
    // run waits for it (tablePath: its OS/2 path; waited: since the wait began). False gives the wait up.
    // The default, for the unattended mode, waits at most two minutes; the interactive mode waits until
    // the user presses Escape.
    static constexpr std::chrono::seconds unattendedLockWait{120};
    virtual bool keepWaiting(const std::string& tablePath, std::chrono::milliseconds waited)
    {
        (void)tablePath;
        return waited < unattendedLockWait;
    }
};
