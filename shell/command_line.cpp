#include "shell/command_line.h"

#include <algorithm>

#include "shell/application.h"
#include "sorter/sort_run.h"

bool isSortSwitch(const std::string& word)
{
    std::string upper = word;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    return upper.rfind("/S", 0) == 0;
}

bool processCommandLine(int argc, char** argv, Application& application, RetryPrompt& prompt)
{
    bool ran = false;
    const SorterSettings settings = application.sorterSettings();
    for (int i = 1; i < argc; ++i) {
        if (!isSortSwitch(argv[i]))
            continue;
        SortRun run(settings, prompt);
        run.open();
        run.run();
        ran = true;
        run.close();
    }
    return ran;
}
