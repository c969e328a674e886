#include "shell/command_line.h"

#include "output/error.h"
#include "shell/application.h"
#include "sorter/sort_run.h"

bool isSortSwitch(const std::string& word)
{
    return word.size() >= 2 && word[0] == '/' && (word[1] == 'S' || word[1] == 's');
}

bool processCommandLine(int argc, char** argv, Application& application, RetryPrompt& prompt)
{
    bool ran = false;
    const SorterSettings settings = application.sorterSettings();
    for (int i = 1; i < argc; ++i) {
        if (!isSortSwitch(argv[i]))
            continue;
        // Without it every BBS name would be taken relative to the program's own directory.
        if (settings.homeDirectory.empty())
            throw Error("No BBS home directory is configured: set VELSETPATH in CTL/_GSET.DBF of the "
                        "program's directory.");
        SortRun run(settings, prompt);
        run.open();
        run.run();
        ran = true;
        run.close();
    }
    return ran;
}
