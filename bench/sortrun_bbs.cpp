// Generates the BBS of the sort-run benchmark: AREAS areas whose lists hold ENTRIES entries each (every
// fifth with a continuation line), and a TIC area holding FILES files spread over them, each listed.
// Also writes HOME/../plan.txt, which the unavoidable-I/O baselines replay: a first line
// "<TAB>TIC directory<TAB>TIC list", then one line per TIC file: "file<TAB>target directory<TAB>target list".
//   sortrun_bbs ROOT [AREAS ENTRIES FILES]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "errors/error.h"
#include "sorter/file_list.h"
#include "testing/bbs_builder.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5) {
        std::cerr << "usage: sortrun_bbs ROOT [AREAS ENTRIES FILES]\n";
        return 2;
    }
    const int areaCount = argc == 5 ? std::atoi(argv[2]) : 50;
    const int entryCount = argc == 5 ? std::atoi(argv[3]) : 5000;
    const int fileCount = argc == 5 ? std::atoi(argv[4]) : 1000;
    try {
        const fs::path root = fs::absolute(argv[1]);
        const fs::path home = root / "BBS";
        BbsBuilder bbs(home.string(), "TICFILES");
        bbs.addDisk("MAIN", ' ');
        const std::string ticList =
            bbs.addArea("DEFAULT", "MAIN", bbs.home() + "TIC\\", 1, "TIC", (home / "TIC").string());

        std::vector<std::string> tags, lists;
        for (int a = 0; a < areaCount; ++a) {
            char tag[16];
            std::snprintf(tag, sizeof tag, "AREA%03d", a);
            tags.push_back(tag);
            lists.push_back(bbs.addArea(tag, "MAIN", bbs.home() + tag + "\\", 2 + a, std::string("Area ") + tag,
                                        (home / tag).string()));
            std::vector<ListEntry> entries;
            entries.push_back({0, "", 0, "", {std::string("=== ") + tag + " ==="}, 0});
            for (int e = 0; e < entryCount; ++e) {
                char name[16];
                // Lists are kept sorted by every run, so the generated ones are sorted too.
                std::snprintf(name, sizeof name, "F%07d.ZIP", e * 7);
                ListEntry entry{1, name, 12, "19990101", {std::string("Existing file ") + name}, e % 1000};
                if (e % 5 == 0)
                    entry.lines.push_back("a continuation line");
                entries.push_back(entry);
            }
            bbs.writeList(lists.back(), entries);
        }
        bbs.setHighDir(1 + areaCount);

        std::ofstream plan(root / "plan.txt");
        plan << '\t' << (home / "TIC").string() << '\t' << bbs.listHostPath(ticList) << '\n';
        std::vector<ListEntry> ticEntries;
        for (int f = 0; f < fileCount; ++f) {
            const int a = f % areaCount;
            char name[16];
            std::snprintf(name, sizeof name, "T%07d.ZIP", f);
            const fs::path file = home / "TIC" / name;
            const std::size_t bytes = 2048 + f % 4096;
            std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
            ticEntries.push_back({1, name, kilobytesOf(bytes), "20240315",
                                  {BbsBuilder::markedDescription(std::string("New file ") + name, tags[a]),
                                   "second line"}, 0});
            plan << name << '\t' << (home / tags[a]).string() << '\t' << bbs.listHostPath(lists[a]) << '\n';
        }
        bbs.writeList(ticList, ticEntries);

        // The program directory: its configuration points at this BBS.
        BbsBuilder::writeProgramConfiguration((root / "prog").string(), bbs.home(), "TICFILES");
        // The files' dates must agree with the listing, or cleaning would spend the run correcting them.
        for (const ListEntry& e : ticEntries)
            BbsBuilder::setFileDate((home / "TIC" / e.name).string(), 2024, 3, 15);
    } catch (const Error& error) {
        std::cerr << "sortrun_bbs: " << error.message() << "\n";
        return 1;
    }
    return 0;
}
