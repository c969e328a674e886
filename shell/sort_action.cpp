#include "shell/sort_action.h"

#include <iostream>

#include "errors/error.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/error_report.h"
#include "sorter/sort_run.h"
#include "ui/key_reader.h"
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
        run.open();
        run.run();
        std::cout << "Press any key..." << std::endl;
        waitKey();
        theScreen->restoreScreen(image);
        run.close();
    } catch (const Error& error) {
        // The run has released its tables in the unwinding; the transcript stays under the box.
        reportError(error);
    }
}
