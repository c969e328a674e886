// Damaged tables: any bytes as a DBF file must open and be walked without a crash, an overrun or
// undefined behaviour; refusing the file with an error is fine.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "xbase/table.h"

namespace {

std::string scratchPath()
{
    return "/tmp/quillon-fuzz-table-" + std::to_string(::getpid()) + ".dbf";
}

void walk(xbase::Table& table)
{
    const xbase::RecordLayout& layout = table.layout();
    unsigned long checksum = 0;
    long steps = 0;
    for (table.top(); !table.eof() && steps < 4096; table.skip(), ++steps) {
        const char* record = table.recordBuffer();
        for (const xbase::FieldInfo& field : layout) {
            for (int i = 0; i < field.length; ++i)
                checksum += static_cast<unsigned char>(record[field.offset + i]);
            if (field.type == 'M') {
                try {
                    checksum += table.memo(table.fieldIndex(field.name)).size();
                } catch (const std::exception&) {
                    // A damaged memo is refused as a damaged table is: a good answer; the walk goes on.
                }
            }
        }
        checksum += table.isDeleted();
    }
    table.skip(-1);
    table.bottom();
    table.go(table.recordCount() / 2 + 1);
    table.go(-1);
    table.go(table.recordCount() + 5);
    table.fieldIndex("DOSNAME");
    if (checksum == 0xFFFFFFFF)
        std::fputc('.', stderr);   // keeps the reads from being optimised away
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = scratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        std::unique_ptr<xbase::Table> table = xbase::Table::open(path);
        walk(*table);
        table->close();
    } catch (const std::exception&) {
        // A refusal is a good answer to a damaged file.
    }
    return 0;
}
