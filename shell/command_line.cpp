#include "shell/command_line.h"

#include <optional>

#include "errors/error.h"
#include "shell/application.h"
#include "shell/dry_run.h"
#include "shell/options.h"
#include "shell/stop_signals.h"
#include "sorter/sort_run.h"

bool isSortSwitch(const std::string& word)
{
    return word.size() >= 2 && word[0] == '/' && (word[1] == 'S' || word[1] == 's');
}

void requireHomeDirectory(const SorterSettings& settings)
{
    // Without it every BBS name would be taken relative to the program's own directory.
    if (settings.homeDirectory.empty())
        throw Error("No BBS home directory is configured: set VELSETPATH in CTL/_GSET.DBF of the "
                    "program's directory.");
}

bool processCommandLine(const Options& options, Application& application, RetryPrompt& prompt)
{
    const SorterSettings settings = application.sorterSettings();
    StopSignals stopSignals;
    std::optional<DryRun> dryRun;
    if (options.dryRun && options.sorts > 0)
        dryRun.emplace();
    for (int i = 0; i < options.sorts; ++i) {
        requireHomeDirectory(settings);
        SortRun run(settings, prompt);
        // A dry run writes no report: it changes nothing.
        if (!options.dryRun)
            run.setReport(options.report);
        run.setStopCheck([] { return StopSignals::received() != 0; });
        run.open();
        run.run();
        run.close();
        // A stop ends the program here, after this run's close; later /S words are not obeyed.
        StopSignals::endIfRequested();
    }
    return options.sorts > 0;
}
