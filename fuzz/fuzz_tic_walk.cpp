// The TIC list comes from the FidoNet side and is sometimes damaged: a whole sort run over any bytes in
// its place must end without a crash, an assertion or a lost file (one the list marks deleted may go); a list the table layer cannot open,
// or that the run refuses before its walk, must be left exactly as it was (never purged, never
// replaced); and a list that could be read must still be readable afterwards.
//
// Each input is the TIC list FE000001.DBF of a fresh small BBS: the TIC area (DEFAULT) holding A.ZIP
// and B.ZIP, the area UTILS, a filebone list describing NEWAREA.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "data/database.h"
#include "errors/error.h"
#include "sorter/retry_prompt.h"
#include "sorter/sort_run.h"
#include "testing/bbs_builder.h"
#include "testing/temporary_directory.h"

namespace {

// Nobody answers: every failed replacement is given up at once.
class NobodyAnswers : public RetryPrompt {
public:
    Answer askRetry(const std::string&, const std::string&, int) override { return Answer::giveUp; }
};

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool opens(const std::string& hostPath)
{
    Database table(BbsBuilder::os2Path(hostPath));
    try {
        table.open();
    } catch (const Error&) {
        return false;
    }
    table.close();
    return true;
}

// Whether a record of the list as given carries the deletion mark and names the file anywhere in it
// (ignoring case): the BBS asks for such a file to be deleted, so the run may delete it.
bool markedForDeletion(const std::string& list, const std::string& name)
{
    if (list.size() < 12)
        return false;
    const auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(list[at]) | static_cast<unsigned char>(list[at + 1]) << 8; };
    const std::size_t headerLength = u16(8), recordLength = u16(10);
    if (recordLength == 0)
        return false;
    for (std::size_t at = headerLength; at + recordLength <= list.size(); at += recordLength) {
        if (list[at] != '*')
            continue;
        std::string record = list.substr(at, recordLength);
        for (char& c : record)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (record.find(name) != std::string::npos)
            return true;
    }
    return false;
}

// The file is in the TIC area or in one of the areas it may go to, and nowhere else. Names are matched
// ignoring case, as the BBS's own paths are: a listing that spells the name in lower case moves the
// file under that spelling.
bool stillSomewhere(const TemporaryDirectory& tmp, const std::string& name)
{
    int found = 0;
    for (const char* directory : {"BBS/TIC", "BBS/UTILS", "BBS/NEWAREA"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(tmp / directory, error))
            found += strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0 ? 1 : 0;
    }
    return found == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Tables are synced as they are written: on a memory file system that costs nothing.
    TemporaryDirectory tmp(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    BbsBuilder bbs(tmp / "BBS", "TICFILES");
    bbs.addDisk("MAIN", ' ');
    const std::string dirTic = BbsBuilder::os2Path(tmp / "BBS/TIC") + "\\";
    const std::string dirUtils = BbsBuilder::os2Path(tmp / "BBS/UTILS") + "\\";
    const std::string ticList = bbs.addArea("DEFAULT", "MAIN", dirTic, 1, "Files from TIC echoes", tmp / "BBS/TIC");
    bbs.addArea("UTILS", "MAIN", dirUtils, 2, "Utilities", tmp / "BBS/UTILS");
    bbs.setHighDir(2);
    tmp.write("BBS/TIC/A.ZIP", "a");
    tmp.write("BBS/TIC/B.ZIP", "b");
    tmp.write("BBS/TIC/filebone.na", "AREA NEWAREA 0 ! New files\n");

    const std::string listPath = bbs.listHostPath(ticList);
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(listPath, std::ios::binary | std::ios::trunc) << input;
    const bool readable = opens(listPath);

    std::ostringstream transcript;
    std::streambuf* console = std::cout.rdbuf(transcript.rdbuf());
    NobodyAnswers prompt;
    bool refused = false;   // the run ended before its walk began: the list was refused as it is
    try {
        SortRun run(SorterSettings{bbs.home(), "TICFILES"}, prompt);
        refused = true;
        run.open();
        refused = false;
        run.run();
        run.close();
    } catch (const Error&) {
        // A damaged list may end the run; what matters is what it leaves behind.
    }
    std::cout.rdbuf(console);

    // A list that cannot be read, or that the run refused, is never purged nor replaced.
    if ((!readable || refused) && contentsOf(listPath) != input)
        __builtin_trap();
    // A list that could be read is never left unreadable.
    if (readable && !opens(listPath))
        __builtin_trap();
    for (const char* name : {"A.ZIP", "B.ZIP"})
        if (!stillSomewhere(tmp, name) && !markedForDeletion(input, name))
            __builtin_trap();
    return 0;
}
