#include "xbase/sort_area.h"

#include <algorithm>
#include <cstring>

namespace xbase {

SortArea::SortArea(std::size_t keyLength, std::size_t dataLength)
    : keyLength_(keyLength), dataLength_(dataLength), entryLength_(4 + keyLength + dataLength)
{
}

void SortArea::put(std::uint32_t recno, const char* key, const char* data)
{
    std::size_t at = entries_.size();
    entries_.resize(at + entryLength_);
    std::memcpy(&entries_[at], &recno, 4);
    std::memcpy(&entries_[at + 4], key, keyLength_);
    std::memcpy(&entries_[at + 4 + keyLength_], data, dataLength_);
    order_.push_back(static_cast<std::uint32_t>(order_.size()));
}

void SortArea::start()
{
    const char* base = entries_.data();
    const std::size_t step = entryLength_, keyLength = keyLength_;
    KeyCompare compare = compare_;
    auto keyLess = [=](std::uint32_t a, std::uint32_t b) {
        const char* ka = base + a * step + 4;
        const char* kb = base + b * step + 4;
        int c = compare ? compare(ka, kb, keyLength) : std::memcmp(ka, kb, keyLength);
        return c < 0;
    };
    // Entries go in by record number in every caller, but a stable sort on top of a record-number
    // order makes "equal keys by record number" hold whatever the order of put().
    auto recnoOf = [&](std::uint32_t i) {
        std::uint32_t r;
        std::memcpy(&r, base + i * step, 4);
        return r;
    };
    auto byRecno = [&](std::uint32_t a, std::uint32_t b) { return recnoOf(a) < recnoOf(b); };
    if (!std::is_sorted(order_.begin(), order_.end(), byRecno)) std::stable_sort(order_.begin(), order_.end(), byRecno);
    std::stable_sort(order_.begin(), order_.end(), keyLess);
    cursor_ = 0;
}

bool SortArea::next(std::uint32_t& recno, const char*& key, const char*& data)
{
    if (cursor_ >= order_.size()) return false;
    const char* entry = entries_.data() + static_cast<std::size_t>(order_[cursor_++]) * entryLength_;
    std::memcpy(&recno, entry, 4);
    key = entry + 4;
    data = entry + 4 + keyLength_;
    return true;
}

}  // namespace xbase
