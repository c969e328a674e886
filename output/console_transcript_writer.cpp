// Writes a short transcript through the console stream, the way the sort run does, for the
// end-to-end test of a redirected standard output. Also writes after main: from a static destructor,
// and text left pending with unit buffering switched off, both of which must still arrive.
#include <iostream>
#include <string>

#include "output/console.h"

namespace {

struct WritesAtExit {
    ~WritesAtExit() { std::cout << "after main\n"; }
} writesAtExit;

}  // namespace

int main() {
    setUpConsoleStream();
    std::cout << std::endl;
    std::cout << "AUTO-CLEANING: " << TimeValue{0} << std::endl;
    std::cout << "    FILE.ZIP not found." << std::endl;
    const char* nothing = nullptr;   // a missing text is written as nothing by the writer itself
    std::cout << "  Size: " << (nothing != nullptr ? nothing : "") << 14L << "\n";
    std::cout.unsetf(std::ios_base::unitbuf);
    std::cout << "Press any key...";
    return 0;
}
