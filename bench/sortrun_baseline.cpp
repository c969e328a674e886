// The unavoidable I/O of a sort run, in one process: for every planned file, copy its target list once
// (the working copy a placement needs) and move the file into its directory; then copy every touched
// list once more (the working copy of the final sort). Copies use the kernel's copy_file_range.
//   sortrun_baseline ROOT/plan.txt
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool kernelCopy(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    struct stat info {};
    ::fstat(in, &info);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    off_t left = info.st_size;
    while (left > 0) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        if (copied <= 0)
            break;
        left -= copied;
    }
    ::close(in);
    ::close(out);
    return left == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: sortrun_baseline PLAN\n";
        return 2;
    }
    std::ifstream plan(argv[1]);
    const std::string ticDirectory = std::string(argv[1]).substr(0, std::string(argv[1]).rfind('/')) + "/BBS/TIC/";
    std::vector<std::string> touched;
    std::set<std::string> seen;
    for (std::string line; std::getline(plan, line);) {
        std::istringstream fields(line);
        std::string file, directory, list;
        std::getline(fields, file, '\t');
        std::getline(fields, directory, '\t');
        std::getline(fields, list, '\t');
        const std::string working = list.substr(0, list.size() - 3) + "$$$";
        if (!kernelCopy(list, working) || ::rename((ticDirectory + file).c_str(), (directory + "/" + file).c_str()) != 0) {
            std::perror(file.c_str());
            return 1;
        }
        // The working copy goes before the next copy, as quillon's does when it replaces the list; a
        // copy truncating a file with unwritten pages would make ext4 flush them first.
        ::unlink(working.c_str());
        if (seen.insert(list).second)
            touched.push_back(list);
    }
    for (const std::string& list : touched) {
        const std::string working = list.substr(0, list.size() - 3) + "$$$";
        if (!kernelCopy(list, working))
            return 1;
        ::unlink(working.c_str());
    }
    return 0;
}
