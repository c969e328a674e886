// Quillon: sorts the files a BBS receives through FidoNet file echoes into the BBS's file areas.
//   quillon /S   sorts the TIC area once per /S, unattended (for cron); exit code 0, or 1 after an error
//   quillon      the interactive main menu
#include <exception>

#include "output/error.h"
#include "output/error_report.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/configuration.h"
#include "shell/exit_code.h"
#include "shell/main_menu.h"
#include "shell/program_directory.h"
#include "shell/unattended_retry_prompt.h"

namespace {

ExitCode runQuillon(int argc, char** argv)
{
    Application application;
    changeToProgramDirectory(argc > 0 && argv[0] != nullptr ? argv[0] : "");
    loadConfiguration(application);
    UnattendedRetryPrompt prompt;
    if (!processCommandLine(argc, argv, application, prompt))
        runMainMenu(application);
    return ExitCode::ok;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return static_cast<int>(runQuillon(argc, argv));
    } catch (const Error& error) {
        reportLine(error);
    } catch (const std::exception& error) {
        // The standard library's own failures (memory exhausted and the like) end the program alike.
        reportLine(Error(error.what()));
    }
    return static_cast<int>(ExitCode::error);
}
