// Quillon: sorts the files a BBS receives through FidoNet file echoes into the BBS's file areas.
//   quillon /S   sorts the TIC area once per /S, unattended (for cron); exit code 0, or 1 after an error
//   quillon      the interactive main menu
//   quillon --help, --version; an unknown option exits 2 (shell/options.h)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "errors/displayable.h"
#include "errors/error.h"
#include "errors/interruption.h"
#include "output/console.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/configuration.h"
#include "shell/error_report.h"
#include "shell/exit_code.h"
#include "shell/main_menu.h"
#include "shell/options.h"
#include "shell/program_directory.h"
#include "shell/unattended_retry_prompt.h"

namespace {

ExitCode runQuillon(const Options& options, const char* programPath)
{
    Application application;
    const bool named = enterProgramDirectory(programPath, std::getenv("QUILLON_DIR"));
    checkSettingsMayBeCreatedHere(application, named);
    loadConfiguration(application);
    UnattendedRetryPrompt prompt;
    if (!processCommandLine(options, application, prompt))
        runMainMenu(application);
    return ExitCode::ok;
}

// The transcript is the only record of a run: when standard output failed, the run still did its
// work, but it ends with exit code 1 and says so on the line report.
ExitCode reportLostTranscript(ExitCode code)
{
    const int failure = consoleWriteFailure();
    if (failure == 0)
        return code;
    reportLine(Error(std::string("The transcript was lost: writing to standard output failed: ") +
                     std::strerror(failure)));
    return ExitCode::error;
}

}  // namespace

int main(int argc, char** argv)
{
    setUpConsoleStream();
    // A transcript whose reader has gone (quillon /S | logger, the logger ended) must not kill a sort
    // halfway: writes to it fail with EPIPE instead, the sort goes on, and the lost transcript is
    // reported at the end.
    std::signal(SIGPIPE, SIG_IGN);

    Options options;
    try {
        options = readCommandLine(argc, argv, currentDirectory());
    } catch (const UsageError& error) {
        std::fprintf(stderr, "quillon: %s\n%s\n", error.what(), usageHint);
        return static_cast<int>(ExitCode::usage);
    }
    if (options.help || options.version) {
        // Plain text for a reader, not the transcript: no CR LF line ends.
        std::fputs((options.help ? usageText() : versionText() + "\n").c_str(), stdout);
        return std::fflush(stdout) == 0 ? static_cast<int>(ExitCode::ok) : static_cast<int>(ExitCode::error);
    }

    ExitCode code = ExitCode::error;
    try {
        code = runQuillon(options, argc > 0 && argv[0] != nullptr ? argv[0] : "");
    } catch (const Interruption& interruption) {
        // Everything is unwound; the terminal is given back as on every other end. A lost transcript
        // is still said, but the stop decides the exit code.
        reportLostTranscript(ExitCode::ok);
        return exitCodeForSignal(interruption.signal);
    } catch (const Error& error) {
        reportLine(error);
    } catch (const std::exception& error) {
        // The standard library's own failures (memory exhausted and the like) end the program alike.
        reportLine(Error(displayable(error.what())));
    }
    return static_cast<int>(reportLostTranscript(code));
}
