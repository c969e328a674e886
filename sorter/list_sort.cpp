#include "sorter/list_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "data/database.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "sorter/file_list.h"

namespace {

constexpr std::size_t nameWidth = 12;   // DOSNAME

struct Entry {
    std::array<char, nameWidth> name;
    long first;   // its file record
    long end;     // the next live file record, or one past the last record
};

bool byName(const Entry& a, const Entry& b)
{
    const int order = std::memcmp(a.name.data(), b.name.data(), nameWidth);
    return order != 0 ? order < 0 : a.first < b.first;
}

// Where a field lies in the record buffer, looked up once rather than by name for every record.
std::size_t offsetOf(Database& table, const char* name)
{
    return static_cast<std::size_t>(table.field(name).contents() - table.recordBuffer());
}

}  // namespace

void writeSortedList(Database& source, Database& target)
{
    if (source.recordWidth() != target.recordWidth())
        throw Error("File list layouts differ: " + displayable(source.fileName()) + " and " + displayable(target.fileName()));
    if (source.field("DOSNAME").length() != static_cast<int>(nameWidth))
        throw Error(displayable(source.fileName()) + ": DOSNAME is not " + std::to_string(nameWidth) + " characters wide");
    const std::size_t typeAt = offsetOf(source, "ENTRYTYPE") + 1;   // the code is the second character
    const std::size_t nameAt = offsetOf(source, "DOSNAME");
    const auto width = static_cast<std::size_t>(source.recordWidth());
    auto append = [&](const char* record) {
        target.appendStart();
        std::memcpy(target.recordBuffer(), record, width);
        target.append();
    };

    // First pass, over the stored records: the lines above the first entry go out at once; the
    // entries are only noted.
    std::vector<Entry> entries;
    source.forEachRecord([&](long recordNumber, const char* record) {
        if (record[0] == '*')
            return;
        if (record[typeAt] != static_cast<char>(EntryType::file)) {
            if (entries.empty())
                append(record);
            return;
        }
        if (!entries.empty())
            entries.back().end = recordNumber;
        Entry entry{};
        std::memcpy(entry.name.data(), record + nameAt, nameWidth);
        entry.first = recordNumber;
        entries.push_back(entry);
    });
    if (entries.empty())
        return;
    entries.back().end = source.recordCount() + 1;

    // Lists are kept sorted by every run: mostly only the entries appended since need sorting.
    const auto sortedUpTo = std::is_sorted_until(entries.begin(), entries.end(), byName);
    std::sort(sortedUpTo, entries.end(), byName);
    std::inplace_merge(entries.begin(), sortedUpTo, entries.end(), byName);
    // Second pass, in name order: each entry's records as stored, those marked deleted left out.
    const std::function<void(long, const char*)> appendLive = [&](long, const char* record) {
        if (record[0] != '*')
            append(record);
    };
    for (const Entry& entry : entries)
        source.forEachRecord(entry.first, entry.end - 1, appendLive);
}
