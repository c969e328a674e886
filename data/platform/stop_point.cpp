/*
 * Stops the process with SIGSTOP at the point QUILLON_STOP_AT names, read once per process; with
 * ":N", only on the Nth pass, counting matching calls only.
 */
#include "data/platform/stop_point.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>

void stopPoint(const char* name)
{
    static const char* const wanted = std::getenv("QUILLON_STOP_AT");
    if (wanted == nullptr || *wanted == '\0')
        return;
    const std::string point = wanted;
    const std::size_t colon = point.find(':');
    if (point.compare(0, colon, name) != 0)
        return;
    static long passes = 0;
    ++passes;
    if (colon != std::string::npos && std::strtol(point.c_str() + colon + 1, nullptr, 10) != passes)
        return;
    ::raise(SIGSTOP);
}
