// Filebone lists come from the FidoNet side: any text must be scanned without a crash. The first line
// of the input names the area looked for; the rest is the list.
#include <cstdint>
#include <sstream>
#include <string>

#include "sorter/filebone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = text.find('\n');
    const std::string name = lineEnd == std::string::npos ? text : text.substr(0, lineEnd);
    std::istringstream list(lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1));
    const std::optional<std::string> description = scanFilebone(list, name);
    if (description && description->size() > size)
        __builtin_trap();   // a description is cut from the input, never longer
    return 0;
}
