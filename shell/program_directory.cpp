#include "shell/program_directory.h"

#include <algorithm>
#include <unistd.h>

#include "data/platform/host_path.h"

std::string programDirectoryOf(const std::string& programPath)
{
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
    std::replace(directory.begin(), directory.end(), '\\', '/');
    if (!directory.empty())
        (void)::chdir(directory.c_str());   // as before: a failure leaves the current directory
    setProgramDirectory(".");
}
