/*
 * Answers the sorter's retry question without taking the screen over: with a terminal on standard
 * input it prints the question and reads one key; without one it retries on a timer and gives up
 * after unansweredRetries. The default constructor wires in the real key reader, terminal check
 * and one-second sleep; the other takes them as arguments.
 */
#include "shell/unattended_retry_prompt.h"

#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "ui/platform/single_key.h"

namespace {

constexpr int escapeKey = 27;

// The question goes on the transcript; when that is redirected away from the terminal the person who
// is to answer must still see it, so it is shown on the terminal as well.
void showOnTerminal(const std::string& lines)
{
    // When standard output is the terminal, the question written to std::cout is already visible
    // there.
    if (::isatty(STDOUT_FILENO) == 1)
        return;
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY);
    if (terminal < 0)
        return;
    std::string bytes;
    for (char c : lines)
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    (void)::write(terminal, bytes.data(), bytes.size());
    ::close(terminal);
}

}  // namespace

UnattendedRetryPrompt::UnattendedRetryPrompt()
    : UnattendedRetryPrompt([] { return readSingleKey(STDIN_FILENO); }, ::isatty(STDIN_FILENO) == 1,
                            [] { std::this_thread::sleep_for(std::chrono::seconds(1)); })
{
}

UnattendedRetryPrompt::UnattendedRetryPrompt(std::function<int()> readKey, bool haveTerminal,
                                             std::function<void()> pause)
    : readKey_(std::move(readKey)), haveTerminal_(haveTerminal), pause_(std::move(pause))
{
}

RetryPrompt::Answer UnattendedRetryPrompt::askRetry(const std::string& listPath, const std::string& reason,
                                                    int attempt)
{
    if (haveTerminal_) {
        const std::string question = "\n Unable to close " + listPath + "\n " + reason +
                                     "\n Press any key to retry.  <ESC> to abort.\n";
        std::cout << question << std::flush;
        showOnTerminal(question);
        // Only Escape (27) gives up; a zero from a cursor key retries.
        return readKey_() == escapeKey ? Answer::giveUp : Answer::retry;
    }
    // attempt counts from 1: attempts 1 to 10 pause and retry, attempt 11 gives up, so ten retries
    // are made.
    if (attempt > unansweredRetries) {
        std::cout << " Unable to close " << listPath << ": " << reason << "; gave up after "
                  << unansweredRetries << " retries; the list stays as it was." << std::endl;
        return Answer::giveUp;
    }
    std::cout << " Unable to close " << listPath << ": " << reason << "; retry " << attempt << " of "
              << unansweredRetries << " in a second." << std::endl;
    pause_();
    return Answer::retry;
}
