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

#include "xbase/cdx/cdx_layout.h"
#include "xbase/cdx/cdx_node.h"
#include "xbase/cdx/production_index.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace xbase;

namespace {

constexpr int tableRecords = 100000;
constexpr int appends = 10000;

struct TagShape {
    const char* name;
    const char* key;
    int keyLength;
};
const TagShape tags[] = {{"NAME", "UPPER(name)", 12}, {"CITYNAME", "city+name", 22}, {"QTY", "qty", 8}};

// An index with the three tags and empty trees; the rebuild fills them.
void writeEmptyIndex(const std::string& path) {
    std::string bytes(0x600 + 3 * 0x600, '\0');
    auto u = [&](size_t at) { return reinterpret_cast<unsigned char*>(bytes.data()) + at; };
    using namespace xbase::cdx;
    putLE32(u(0), 0x400);
    putLE16(u(header::keyLength), 10);
    bytes[header::options] = char(option::directoryTag);
    bytes[header::signature] = 1;
    putLE16(u(header::forExprOffset), 1);
    putLE16(u(header::forExprLength), 1);
    putLE16(u(header::keyExprLength), 1);
    Node directory;
    directory.root = true;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t at = 0x600 + std::uint32_t(i) * 0x600;
        std::string name = tags[i].name;
        name.resize(10, ' ');
        directory.entries.push_back({name, at, 0});
        putLE32(u(at), at + 0x400);
        putLE16(u(at + header::keyLength), std::uint16_t(tags[i].keyLength));
        bytes[at + header::options] = char(option::plainTag);
        bytes[at + header::signature] = 1;
        const std::string key = tags[i].key;
        putLE16(u(at + header::forExprOffset), std::uint16_t(key.size() + 1));
        putLE16(u(at + header::forExprLength), 1);
        putLE16(u(at + header::keyExprLength), std::uint16_t(key.size() + 1));
        bytes.replace(at + header::pool, key.size(), key);
        Node root;
        root.root = true;
        encodeNode(root, tags[i].keyLength, i == 2 ? 0 : ' ', u(at + 0x400));
    }
    std::sort(directory.entries.begin(), directory.entries.end(),
              [](const NodeEntry& a, const NodeEntry& b) { return a.key < b.key; });
    encodeNode(directory, 10, ' ', u(0x400));
    std::ofstream(path, std::ios::binary) << bytes;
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
