#include "shell/interactive_retry_prompt.h"

#include "ui/key_reader.h"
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
    const int key = waitKey();
    box.close();
    return key == Key::escape ? Answer::giveUp : Answer::retry;
}
