#pragma once
// SortArea: the work area of a table sort. Entries (record number, key, carried data) go in; they come
// out in ascending key order, equal keys in ascending record-number order. Keys compare as unsigned
// bytes over the key length unless a comparison is installed. The whole area is held in memory: one
// table's records, which is what a sort of one table needs anyway.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xbase {

using KeyCompare = int (*)(const void* a, const void* b, std::size_t length);

class SortArea {
public:
    SortArea(std::size_t keyLength, std::size_t dataLength);

    void setCompare(KeyCompare compare) { compare_ = compare; }
    void reserve(std::size_t entries);           // room for this many entries, to avoid regrowing
    void put(std::uint32_t recno, const char* key, const char* data);

    // Sorts; then next() hands out the entries in order.
    void start();
    // False after the last entry. The pointers stay valid until the area is destroyed.
    bool next(std::uint32_t& recno, const char*& key, const char*& data);

    std::size_t size() const { return order_.size(); }

private:
    // What the sort moves around: the first key bytes as one number (compared first, so most
    // comparisons never touch the entries), the record number, and where the entry lies.
    struct Slot {
        std::uint64_t prefix;
        std::uint32_t recno;
        std::uint32_t entry;
    };

    std::size_t keyLength_, dataLength_, entryLength_;
    KeyCompare compare_ = nullptr;
    std::vector<char> entries_;          // per entry: key, then data
    std::vector<Slot> order_;
    std::size_t cursor_ = 0;
};

}  // namespace xbase
