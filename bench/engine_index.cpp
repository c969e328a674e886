// Cost of keeping a production index true: 10,000 appends to a 100,000-record table whose index has
// three tags (UPPER(name), city+name, qty), against the same appends to the same table without an
// index, measured in the same run. Prints both costs per append and their ratio.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "testing/empty_index.h"
#include "xbase/cdx/production_index.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace xbase;

namespace {

constexpr int tableRecords = 100000;
constexpr int appends = 10000;

// An index with the three tags and empty trees; the rebuild fills them.
void writeEmptyIndex(const std::string& path) {
    std::ofstream(path, std::ios::binary) << emptyIndexImage({{"NAME", "UPPER(name)", 12},
                                                              {"CITYNAME", "city+name", 22},
                                                              {"QTY", "qty", 8, 0}});
}

void fillRecord(Table& t, std::mt19937& rnd) {
    char* r = t.recordBuffer();
    const RecordLayout& layout = t.layout();
    std::string name(12, ' '), city(10, ' ');
    for (int i = 0; i < 8; ++i) name[size_t(i)] = char('a' + rnd() % 26);
    for (int i = 0; i < 6; ++i) city[size_t(i)] = char('A' + rnd() % 26);
    char qty[16];
    std::snprintf(qty, sizeof qty, "%8d", int(rnd() % 1000000));
    std::memcpy(r + layout[0].offset, name.data(), 12);
    std::memcpy(r + layout[1].offset, city.data(), 10);
    std::memcpy(r + layout[2].offset, qty, 8);
    r[0] = ' ';
}

double timeAppends(const std::string& path) {
    auto table = Table::open(path, &xbase::cdx::openForTable);
    std::mt19937 rnd(99);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < appends; ++i) {
        table->appendStart();
        fillRecord(*table, rnd);
        table->append();
    }
    table->close();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / appends;
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("engine_index_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string plain = (dir / "PLAIN.DBF").string(), indexed = (dir / "INDEXED.DBF").string();
    {
        auto t = Table::create(plain, {{"NAME", 'C', 0, 12, 0}, {"CITY", 'C', 0, 10, 0}, {"QTY", 'N', 0, 8, 0}});
        std::mt19937 rnd(1);
        for (int i = 0; i < tableRecords; ++i) {
            t->appendStart();
            fillRecord(*t, rnd);
            t->append();
        }
        t->close();
    }
    fs::copy_file(plain, indexed);
    writeEmptyIndex((dir / "INDEXED.CDX").string());
    const auto built = std::chrono::steady_clock::now();
    xbase::cdx::rebuildProductionIndex(indexed);   // also sets the header flag
    const double rebuildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - built).count();

    const double without = timeAppends(plain);
    const double with = timeAppends(indexed);
    std::printf("engine_index: rebuild of 3 tags over %d records: %.0f ms\n", tableRecords, rebuildMs);
    std::printf("engine_index: %d appends to %d records: %.2f us/append without index, %.2f us/append "
                "with 3 tags; index cost %.2f us/append (%.1fx)\n",
                appends, tableRecords, without, with, with - without, with / without);
    fs::remove_all(dir);
    return 0;
}
