// bench/engine: the table engine against python3-dbf on one file list of 100,000 records, in one run.
// Four operations, each through Database and DataField as the program uses them: append every record,
// pack with every other record deleted, sort by DOSNAME, and a full scan reading every field. The same
// operations then run in python3-dbf (bench/engine_python.py). Printed: both sides' seconds (wall clock
// and CPU), the ratios, peak memory, and on the last line the worst wall-clock ratio. Each figure is
// the best of several runs (the engine: three runs on fresh files, three scans each; python3-dbf: one
// run, three scans), so that other load on a shared machine disturbs the ratios less.
//   --engine-only   the engine's figures alone, without the (slow) baseline
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "data/database.h"
#include "sorter/file_list.h"

namespace {

constexpr long kRecords = 100000;
const char* const kOperations[] = {"append", "pack", "sort", "scan"};
const char* const kFields[] = {"ENTRYTYPE", "DOSNAME", "SIZE", "DATE", "DESCRIPTIO", "DLCOUNT"};

// The machine may be shared: CPU time shows the work itself while other processes take turns on the
// cores, so both clocks are reported.
struct Seconds {
    double wall = 1e300;
    double cpu = 1e300;
};

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Keeps the best of the runs so far.
void timed(Seconds& best, const std::function<void()>& operation)
{
    auto start = std::chrono::steady_clock::now();
    double startCpu = cpuNow();
    operation();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best.wall = std::min(best.wall, wall);
    best.cpu = std::min(best.cpu, cpuNow() - startCpu);
}

// The records engine_python.py writes too: same generator, same values.
void appendAll(const std::string& path)
{
    Database db(path);
    addFileListFields(db);
    db.create();
    unsigned long long x = 12345;
    char text[80];
    for (long i = 0; i < kRecords; ++i) {
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF;
        db.appendBlank();
        db.field("ENTRYTYPE").assignLong(1);
        std::snprintf(text, sizeof text, "F%07llu.ZIP", x % 10000000);
        db.field("DOSNAME").assign(text);
        db.field("SIZE").assignLong(static_cast<long>((x >> 8) % 10000));
        std::snprintf(text, sizeof text, "%02ld/%02ld/%02ld", 1 + i % 12, 1 + i % 28, 90 + i % 10);
        db.field("DATE").assign(text);
        std::snprintf(text, sizeof text, "Description of file number %ld", i);
        db.field("DESCRIPTIO").assign(text);
        db.field("DLCOUNT").assignLong(i % 1000);
    }
    db.close();
}

void deleteEveryOther(const std::string& path)
{
    Database db(path);
    db.open();
    for (long i = 0; !db.eof(); ++i, db.skip(1))
        if (i % 2 == 0) db.deleteRecord();
    db.close();
}

void pack(const std::string& path)
{
    Database db(path);
    db.open();
    db.pack();
    db.close();
}

void sortByName(const std::string& path)
{
    Database db(path);
    db.open();
    db.sort("DOSNAME");
    db.close();
}

long scan(const std::string& path)
{
    Database db(path);
    db.open();
    long seen = 0;
    std::string text;
    for (db.top(); !db.eof(); db.skip(1))
        for (const char* name : kFields) {
            DataField& f = db.field(name);
            if (f.type() == 'N') {
                seen += f.asLong() != 0;
            } else {
                f.get(text, StripMode::both);
                seen += !text.empty();
            }
        }
    db.close();
    return seen;
}

// Best of three runs, each on fresh files in its own directory.
std::map<std::string, Seconds> runEngine(const std::string& directory, long& seen)
{
    std::map<std::string, Seconds> best;
    for (int run = 0; run < 3; ++run) {
        const std::string at = directory + "/" + std::to_string(run);
        std::filesystem::create_directories(at);
        const std::string list = at + "/APPEND.DBF";
        timed(best["append"], [&] { appendAll(list); });
        std::filesystem::copy_file(list, at + "/PACK.DBF");
        deleteEveryOther(at + "/PACK.DBF");
        timed(best["pack"], [&] { pack(at + "/PACK.DBF"); });
        std::filesystem::copy_file(list, at + "/SORT.DBF");
        timed(best["sort"], [&] { sortByName(at + "/SORT.DBF"); });
        for (int pass = 0; pass < 3; ++pass) timed(best["scan"], [&] { seen = scan(at + "/SORT.DBF"); });
        std::filesystem::remove_all(at);
    }
    return best;
}

// The baseline script stays in the source tree; QUILLON_SOURCE points elsewhere when the tree moved.
std::string scriptPath()
{
    const char* source = std::getenv("QUILLON_SOURCE");
    if (source) return std::string(source) + "/bench/engine_python.py";
    return QUILLON_BENCH_SOURCE "/engine_python.py";
}

// Runs the python baseline; its last line holds {"op": [wall, cpu], ...}.
std::map<std::string, Seconds> runPython(const std::string& directory)
{
    std::string command = "/usr/bin/python3 '" + scriptPath() + "' '" + directory + "' " + std::to_string(kRecords);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    if (pclose(pipe) != 0) throw std::runtime_error("the python3-dbf baseline failed:\n" + output);
    std::map<std::string, Seconds> seconds;
    for (const char* op : kOperations) {
        std::string key = std::string("\"") + op + "\": [";
        std::size_t at = output.rfind(key);
        if (at == std::string::npos) throw std::runtime_error("no figure for " + std::string(op) + " in:\n" + output);
        std::size_t comma = output.find(',', at + key.size());
        seconds[op] = Seconds{std::stod(output.substr(at + key.size())), std::stod(output.substr(comma + 1))};
    }
    return seconds;
}

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

}  // namespace

int main(int argc, char** argv)
{
    const bool engineOnly = argc > 1 && std::string(argv[1]) == "--engine-only";
    char pattern[] = "/tmp/quillon-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string directory = pattern;
    int status = 0;
    try {
        long seen = 0;
        std::map<std::string, Seconds> engine = runEngine(directory + "/ours", seen);
        rusage self{};
        getrusage(RUSAGE_SELF, &self);
        std::printf("%ld file-list records; the engine's scan saw %ld non-empty values\n", kRecords, seen);
        if (engineOnly) {
            for (const char* op : kOperations)
                std::printf("%-8s %9.4f s wall %9.4f s CPU\n", op, engine[op].wall, engine[op].cpu);
            std::printf("peak memory: engine process %.1f MB\n", megabytes(self.ru_maxrss));
        } else {
            std::printf("running the same operations in python3-dbf (db3)...\n");
            std::fflush(stdout);
            std::filesystem::create_directories(directory + "/python");
            std::map<std::string, Seconds> python = runPython(directory + "/python");
            rusage children{};
            getrusage(RUSAGE_CHILDREN, &children);

            double worst = 1e300, worstCpu = 1e300;
            std::printf("%-8s %21s %23s %19s\n", "", "engine wall / CPU s", "python3-dbf wall / CPU s",
                        "speedup wall / CPU");
            for (const char* op : kOperations) {
                double ratio = python[op].wall / engine[op].wall;
                double ratioCpu = python[op].cpu / engine[op].cpu;
                worst = std::min(worst, ratio);
                worstCpu = std::min(worstCpu, ratioCpu);
                std::printf("%-8s %10.4f / %8.4f %11.3f / %9.3f %9.1fx / %7.1fx\n", op, engine[op].wall,
                            engine[op].cpu, python[op].wall, python[op].cpu, ratio, ratioCpu);
            }
            std::printf("peak memory: engine process %.1f MB, python3-dbf %.1f MB\n", megabytes(self.ru_maxrss),
                        megabytes(children.ru_maxrss));
            std::printf("engine speedup over python3-dbf in CPU time (worst operation): %.1fx\n", worstCpu);
            std::printf("engine speedup over python3-dbf (worst operation): %.1fx\n", worst);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    std::filesystem::remove_all(directory);
    return status;
}
