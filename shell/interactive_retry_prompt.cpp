/*
 * Asks in a framed box whether to retry closing a list. During a lock wait it drains the pending
 * keys to see whether Escape was among them.
 */
#include "shell/interactive_retry_prompt.h"

#include "ui/key_reader.h"
#include "ui/keyboard.h"
#include "ui/platform/key_codes.h"
#include "ui/text_window.h"

RetryPrompt::Answer InteractiveRetryPrompt::askRetry(const std::string& listPath, const std::string& reason, int)
{
    FramedTextWindow box(10, 9, 69, 14);
    box.setColors(15, 4);
    box.open();
    box.clear();
    box.nextLine();
    box.print((" Unable to close " + listPath).c_str());
    box.nextLine();
    box.print((" " + reason).c_str());
    box.nextLine();
    box.print(" Press any key to retry.  <ESC> to abort.");
    // Ctrl-C here gives up as Escape does, rather than ending the program with a list half put back.
    theKeyboard->ctrlCEnds = false;
    int key = 0;
    try {
        // ctrlCEnds is restored on both paths, so an exception out of waitKey does not leave
        // Ctrl-C disabled for the rest of the run.
        key = waitKey();
    } catch (...) {
        theKeyboard->ctrlCEnds = true;
        throw;
    }
    theKeyboard->ctrlCEnds = true;
    box.close();
    // Ctrl-C reaches this point as a key only because ctrlCEnds was switched off.
    return key == Key::escape || key == Key::ctrlC ? Answer::giveUp : Answer::retry;
}

bool InteractiveRetryPrompt::keepWaiting(const std::string&, std::chrono::milliseconds)
{
    // Reads keys until getKey returns 0; every key other than Escape is simply dropped.
    for (int key = theKeyboard->getKey(true); key != 0; key = theKeyboard->getKey(true)) {
        if (key == Key::escape)
            return false;
    }
    return true;
}
