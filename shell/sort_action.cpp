#include "shell/sort_action.h"

#include <csignal>
#include <iostream>

#include "errors/error.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/error_report.h"
#include "shell/stop_signals.h"
#include "shell/transcript_recorder.h"
#include "shell/transcript_viewer.h"
#include "sorter/sort_run.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

void sortTics(const Application& application, RetryPrompt& prompt)
{
    try {
        ScreenImage image;
        theScreen->saveScreen(image);
        // The cursor shape stays as the menu left it; the transcript starts at the top-left corner.
        theScreen->setForeground(15);
        theScreen->setBackground(0);
        theScreen->clearRect(0, 0, 79, 24);

        const SorterSettings settings = application.sorterSettings();
        requireHomeDirectory(settings);
        SortRun run(settings, prompt);
        std::vector<std::string> transcript;
        {
            TranscriptRecorder recorder;
            StopSignals stopSignals;
            // Ctrl-C on the full screen is a typed key, not a signal: it is looked for between files.
            run.setStopCheck([] {
                if (theKeyboard->takeInterrupt())
                    StopSignals::request(SIGINT);
                return StopSignals::received() != 0;
            });
            run.open();
            run.run();
            transcript = recorder.lines();
        }
        StopSignals::endIfRequested();   // the transcript stays on the screen as the last one
        std::cout << "Press any key..." << std::endl;
        browseTranscript(transcript);
        theScreen->restoreScreen(image);
        run.close();
    } catch (const Error& error) {
        // The run has released its tables in the unwinding; the transcript stays under the box.
        reportError(error);
        StopSignals::endIfRequested();
    }
}
