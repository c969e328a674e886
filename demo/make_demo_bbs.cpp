// Makes the demo: a BBS on drive D: (DEMO/drive-d/BBS) with a TIC area full of files, and a program
// directory (DEMO/prog) whose configuration points at it and whose dosdevices/d: maps the drive.
//   make_demo_bbs DEMO
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "errors/error.h"
#include "testing/bbs_builder.h"

namespace fs = std::filesystem;

namespace {

// A file of `bytes` bytes dated `date` (CCYYMMDD, noon local time), as the listing dates it.
void writeFile(const fs::path& path, std::size_t bytes, const char* date = "19951110")
{
    // The text is 10 bytes long and is written whole until the last piece, which is cut short: 25
    // bytes are written as 10, 10 and 5.
    const std::string text = "demo file ";
    {
        // The stream is closed at the end of this block, before the date is set, so that no flush
        // made on closing changes the modification time afterwards.
        std::ofstream out(path, std::ios::binary);
        for (std::size_t written = 0; written < bytes; written += text.size())
            out.write(text.data(), static_cast<std::streamsize>(std::min(text.size(), bytes - written)));
    }
    int year = 0, month = 0, day = 0;
    // The field widths split CCYYMMDD into four, two and two digits. The return value is not
    // checked, so a field that fails to parse stays 0.
    std::sscanf(date, "%4d%2d%2d", &year, &month, &day);
    BbsBuilder::setFileDate(path.string(), year, month, day);
}

void makeBbs(const fs::path& drive)
{
    const fs::path home = drive / "BBS";
    // The builder is rooted at drive/BBS.
    BbsBuilder bbs(home.string(), "TICFILES");
    // Disk letter D matches the "d:" link that makeProgramDirectory creates.
    bbs.addDisk("MAIN", 'D');
    // Each area gets a DOS path on drive D, a number from 1 to 4 and a host directory;
    // setHighDir(4) matches the highest number used.
    const std::string tic = bbs.addArea("DEFAULT", "MAIN", "\\BBS\\TIC\\", 1, "Files from TIC echoes",
                                        (home / "TIC").string());
    const std::string utils = bbs.addArea("UTILS", "MAIN", "\\BBS\\UTILS\\", 2, "Utilities", (home / "UTILS").string());
    const std::string games = bbs.addArea("GAMES", "MAIN", "\\BBS\\GAMES\\", 3, "Games", (home / "GAMES").string());
    const std::string docs = bbs.addArea("DOCS", "MAIN", "\\BBS\\DOCS\\", 4, "Documents", (home / "DOCS").string());
    bbs.setHighDir(4);

    bbs.writeList(utils, {{0, "", 0, "", {"=== Utilities: archivers, editors and tools ==="}, 0},
                          {1, "ZED.ZIP", 12, "19960412", {"Zed, the tiny text editor"}, 14},
                          {1, "ARJ241.EXE", 210, "19950301", {"ARJ archiver 2.41", "self-extracting"}, 88}});
    // File sizes on disk sit near the listed figure times 1024, for example 12 * 1024 - 100 for an
    // entry listed as 12.
    writeFile(home / "UTILS/ZED.ZIP", 12 * 1024 - 100, "19960412");
    writeFile(home / "UTILS/ARJ241.EXE", 210 * 1024 - 5, "19950301");
    bbs.writeList(games, {{1, "CHESS.ZIP", 40, "19970101", {"Chess for two"}, 3}});
    writeFile(home / "GAMES/CHESS.ZIP", 40 * 1024, "19970101");
    bbs.writeList(docs, {{1, "FAQ.TXT", 2, "19940101", {"Old BBS FAQ", "from 1994"}, 120}});
    writeFile(home / "DOCS/FAQ.TXT", 2000, "19940101");

    const fs::path ticDir = home / "TIC";
    writeFile(ticDir / "PKZ204G.EXE", 198 * 1024, "19930201");
    writeFile(ticDir / "DOOM2D.ZIP", 1500 * 1024 + 1, "19941010");
    writeFile(ticDir / "NODELIST.Z45", 120 * 1024);
    writeFile(ticDir / "MYSTERY.ZIP", 5 * 1024);
    // On disk it is 33 * 1024 bytes, while the TIC listing below gives 3.
    writeFile(ticDir / "WRONGSZ.ZIP", 33 * 1024);
    writeFile(ticDir / "FAQ.TXT", 3 * 1024, "20240315");   // listed with a date of the wrong day
    writeFile(ticDir / "README.1ST", 700);
    // There is no matching entry in the TIC listing, and LOST.ZIP is listed there with no file.
    writeFile(ticDir / "STRAY.TXT", 100);   // arrived without a listing
    // The lines end in CRLF. NODELIST is named here but is not one of the areas made above.
    std::ofstream(ticDir / "filebone.na") << "; FidoNet filebone areas\r\n"
                                          << "AREA NODELIST 0 ! FidoNet nodelists, weekly\r\n"
                                          << "AREA PICTURES 0 ! Pictures\r\n";
    // Most descriptions carry a mark naming a target area: existing areas, "games" in lower case,
    // and names such as MYSTERY and NODELIST that are not areas. README.1ST has no mark.
    bbs.writeList(tic, {
        {1, "PKZ204G.EXE", 198, "19930201", {BbsBuilder::markedDescription("PKZIP 2.04g", "UTILS"), "the archiver"}, 0},
        {1, "DOOM2D.ZIP", 1501, "19941010", {BbsBuilder::markedDescription("Doom II demo", "games"),
                                             "shareware episode", "needs 4 MB RAM"}, 0},
        {1, "NODELIST.Z45", 120, "19951110", {BbsBuilder::markedDescription("Nodelist, day 045", "NODELIST")}, 0},
        {1, "MYSTERY.ZIP", 5, "19951110", {BbsBuilder::markedDescription("Nobody carries this", "MYSTERY")}, 0},
        {1, "WRONGSZ.ZIP", 3, "19951110", {BbsBuilder::markedDescription("Listed with a wrong size", "UTILS")}, 0},
        {1, "FAQ.TXT", 3, "19951110", {BbsBuilder::markedDescription("New BBS FAQ", "DOCS"), "replaces the old one"}, 0},
        {1, "README.1ST", 1, "19951110", {"Read me first: no tick area in this one"}, 0},
        {1, "LOST.ZIP", 9, "19951110", {BbsBuilder::markedDescription("Listed, but the file never came", "UTILS")}, 0},
    });
}

void makeProgramDirectory(const fs::path& prog)
{
    fs::create_directories(prog / "dosdevices");
    // The link target is relative: from prog/dosdevices it goes up two levels to the demo
    // directory and then into drive-d.
    fs::create_symlink("../../drive-d", prog / "dosdevices" / "d:");
    // The configuration names D:\BBS\, which the "d:" link turns into drive-d/BBS on the host.
    BbsBuilder::writeProgramConfiguration(prog.string(), "D:\\BBS\\", "TICFILES");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_demo_bbs DEMO-DIRECTORY\n";
        return 2;
    }
    try {
        const fs::path demo = fs::absolute(argv[1]);
        // Only the two generated trees are removed first, so a rerun starts fresh and anything
        // else in the demo directory is kept.
        fs::remove_all(demo / "drive-d");
        fs::remove_all(demo / "prog");
        makeBbs(demo / "drive-d");
        makeProgramDirectory(demo / "prog");
    } catch (const Error& error) {
        std::cerr << "make_demo_bbs: " << error.message() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "make_demo_bbs: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
