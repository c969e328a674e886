// The unavoidable I/O of a sort run, in one process, for one of two ways of doing the work:
//   per-file  for every planned file: a synced copy of its target list (the working copy a placement
//             by itself needs) and the move of the file; then a synced copy of every touched list (the
//             working copy of the final sort);
//   batched   every planned file moved; a synced copy of every touched list, renamed over the list;
//             then one sync of every directory that changed (the TIC directory, the target directories,
//             the list directories).
// The TIC list counts as a touched list in both: every run replaces it once. Copies use the kernel's
// copy_file_range.
//   sortrun_baseline per-file|batched ROOT/plan.txt
// plan.txt: a first line "<TAB>TIC directory<TAB>TIC list", then one line per file:
// "file<TAB>target directory<TAB>target list".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Copies from over to and syncs the copy.
bool syncedCopy(const std::string& from, const std::string& to)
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
    const bool synced = ::fsync(out) == 0;
    ::close(in);
    ::close(out);
    return left == 0 && synced;
}

std::string workingCopyOf(const std::string& list)
{
    return list.substr(0, list.size() - 3) + "$$$";
}

std::string directoryOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

struct Planned {
    std::string file, directory, list;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "per-file") != 0 && std::strcmp(argv[1], "batched") != 0)) {
        std::cerr << "usage: sortrun_baseline per-file|batched PLAN\n";
        return 2;
    }
    const bool batched = std::strcmp(argv[1], "batched") == 0;
    std::ifstream plan(argv[2]);
    std::vector<Planned> files;
    Planned tic;
    for (std::string line; std::getline(plan, line);) {
        std::istringstream fields(line);
        Planned p;
        std::getline(fields, p.file, '\t');
        std::getline(fields, p.directory, '\t');
        std::getline(fields, p.list, '\t');
        if (p.file.empty())
            tic = p;
        else
            files.push_back(p);
    }
    std::vector<std::string> touched{tic.list};
    std::set<std::string> seen{tic.list};
    std::set<std::string> directories{tic.directory, directoryOf(tic.list)};
    for (const Planned& p : files) {
        const std::string working = workingCopyOf(p.list);
        if (!batched) {
            if (!syncedCopy(p.list, working))
                return std::perror(p.list.c_str()), 1;
            // The working copy goes before the next copy, as a placement's replaces the list.
            ::unlink(working.c_str());
        }
        if (::rename((tic.directory + "/" + p.file).c_str(), (p.directory + "/" + p.file).c_str()) != 0)
            return std::perror(p.file.c_str()), 1;
        if (seen.insert(p.list).second)
            touched.push_back(p.list);
        directories.insert(p.directory);
        directories.insert(directoryOf(p.list));
    }
    for (const std::string& list : touched) {
        const std::string working = workingCopyOf(list);
        if (!syncedCopy(list, working))
            return std::perror(list.c_str()), 1;
        if (batched ? ::rename(working.c_str(), list.c_str()) != 0 : ::unlink(working.c_str()) != 0)
            return std::perror(working.c_str()), 1;
    }
    if (batched) {
        for (const std::string& directory : directories)
            if (!syncPath(directory, O_RDONLY | O_DIRECTORY))
                return std::perror(directory.c_str()), 1;
    }
    return 0;
}
