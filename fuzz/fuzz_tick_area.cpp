// TIC descriptions come from the FidoNet side: the tick-area rule must take any text without a crash,
// and a name it finds is always the tail of the description after a marker at position 45 or later.
#include <cstdint>
#include <string>
#include <strings.h>

#include "sorter/sort_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string description(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> name = SortRun::tickAreaOf(description);
    if (!name)
        return 0;
    const std::size_t at = description.size() - name->size();
    if (*name == "FILEBONE" || at < 45 + 21 ||
        description.compare(at, std::string::npos, *name) != 0 ||
        strncasecmp(description.c_str() + at - 21, "Undefined Tick Area: ", 21) != 0)
        __builtin_trap();
    return 0;
}
