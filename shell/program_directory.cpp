/*
 * Picks and enters the program directory, then records it as ".". That directory is QUILLON_DIR
 * when it is set, otherwise the directory part of the command as typed. Before the settings are
 * first created, checkSettingsMayBeCreatedHere refuses bin and sbin directories, unless
 * QUILLON_DIR named them, and any directory that cannot be written. currentDirectory gives the
 * absolute path used in those messages and, in main, as the start directory for option paths.
 */
#include "shell/program_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "data/file_helpers.h"
#include "data/platform/host_path.h"
#include "errors/error.h"
#include "shell/application.h"

std::string programDirectoryOf(const std::string& programPath)
{
    // Splits at the last '/' or '\': "bin/quillon" gives "bin", "/quillon" gives "/", and a bare
    // "quillon" gives an empty string, which keeps the current directory.
    const std::size_t separator = programPath.find_last_of("/\\");
    if (separator == std::string::npos)
        return {};
    if (separator == 0)
        return programPath.substr(0, 1);
    return programPath.substr(0, separator);
}

void changeToProgramDirectory(const std::string& programPath)
{
    std::string directory = programDirectoryOf(programPath);
    // Backslashes become '/' so that chdir accepts a path typed with them.
    std::replace(directory.begin(), directory.end(), '\\', '/');
    if (!directory.empty())
        (void)::chdir(directory.c_str());   // a failure leaves the current directory as it is
    // Later paths are relative to the directory just entered, so the program directory is recorded
    // as "." rather than an absolute path.
    setProgramDirectory(".");
}

bool enterProgramDirectory(const std::string& programPath, const char* named)
{
    // An unset or empty QUILLON_DIR falls back to the command's directory. The false it returns
    // lets the bin/sbin check apply later.
    if (named == nullptr || named[0] == '\0') {
        changeToProgramDirectory(programPath);
        return false;
    }
    const std::string directory = named;
    if (directory[0] != '/')
        throw Error("QUILLON_DIR must be an absolute path: " + directory);
    struct stat status{};
    // A failing stat, a target that is not a directory, or a failing chdir each end the run with
    // an Error naming QUILLON_DIR, before any settings are loaded.
    if (::stat(directory.c_str(), &status) != 0)
        throw Error("QUILLON_DIR " + directory + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        throw Error("QUILLON_DIR " + directory + " is not a directory");
    if (::chdir(directory.c_str()) != 0)
        throw Error("QUILLON_DIR " + directory + ": " + std::strerror(errno));
    setProgramDirectory(".");
    return true;
}

void checkSettingsMayBeCreatedHere(const Application& application, bool namedByEnvironment)
{
    if (accessError(application.configurationTable.fileName()) != ENOENT)
        return;   // there already, or a failure that loading the settings reports
    const std::string here = currentDirectory();
    // The last path component: for "/usr/local/bin" it is "bin"; for "/" the '/' is at index 0, so
    // the name is empty.
    const std::string name = here.substr(here.find_last_of('/') + 1);
    const char* advice = " Set QUILLON_DIR to the program directory (see quillon(1)).";
    // A directory named by QUILLON_DIR may be called bin or sbin; for it only the write check
    // below applies.
    if (!namedByEnvironment && (name == "bin" || name == "sbin"))
        throw Error("Quillon has no settings in " + here + " and will not create them in a " + name +
                    " directory." + advice);
    if (::access(".", W_OK) != 0)
        throw Error("Quillon has no settings in " + here + " and cannot create them there: " +
                    std::strerror(errno) + "." + advice);
}

std::string currentDirectory()
{
    // A 4096-byte buffer; any getcwd failure, such as a longer path, yields ".".
    std::string buffer(4096, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr)
        return ".";
    // Going through c_str() cuts the string at the terminating zero that getcwd wrote, dropping
    // the unused tail of the buffer.
    return buffer.c_str();
}
