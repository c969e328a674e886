/*
 * Keeps every entry's key and data bytes in one flat buffer and sorts a separate vector of small
 * slots that point into it, so the sort moves slots rather than whole entries. put() appends the
 * bytes and a slot. start() sorts the slots once. next() then walks them from the first. All
 * entries go in before start(), and next() only makes sense after it.
 */
#include "xbase/sort_area.h"

#include <algorithm>
#include <cstring>

namespace xbase {

namespace {

constexpr std::size_t kPrefixBytes = 8;

// The first bytes of a key as a big-endian number: comparing two prefixes compares the bytes unsigned.
std::uint64_t prefixOf(const char* key, std::size_t length)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < kPrefixBytes; ++i)
        prefix = (prefix << 8) | (i < length ? static_cast<unsigned char>(key[i]) : 0u);
    return prefix;
}

}  // namespace

SortArea::SortArea(std::size_t keyLength, std::size_t dataLength)
    : keyLength_(keyLength), dataLength_(dataLength), entryLength_(keyLength + dataLength)
{
}

void SortArea::reserve(std::size_t entries)
{
    entries_.reserve(entries * entryLength_);
    order_.reserve(entries);
}

void SortArea::put(std::uint32_t recno, const char* key, const char* data)
{
    std::size_t at = entries_.size();
    entries_.resize(at + entryLength_);
    std::memcpy(&entries_[at], key, keyLength_);
    std::memcpy(&entries_[at + keyLength_], data, dataLength_);
    // The entry number is the slot's position at insertion, so entry i lies at i * entryLength_ in
    // entries_.
    order_.push_back(Slot{prefixOf(key, keyLength_), recno, static_cast<std::uint32_t>(order_.size())});
}

void SortArea::start()
{
    const char* base = entries_.data();
    const std::size_t step = entryLength_, keyLength = keyLength_;
    // Ties go by record number, so the order is the same as a stable sort's whatever order put() saw.
    if (compare_) {
        // Copied into a local so the lambda captures the function pointer by value; with a custom
        // comparison the prefix is ignored, since it orders only by unsigned bytes.
        KeyCompare compare = compare_;
        std::sort(order_.begin(), order_.end(), [=](const Slot& a, const Slot& b) {
            int c = compare(base + std::size_t{a.entry} * step, base + std::size_t{b.entry} * step, keyLength);
            return c != 0 ? c < 0 : a.recno < b.recno;
        });
    } else {
        std::sort(order_.begin(), order_.end(), [=](const Slot& a, const Slot& b) {
            // Equal prefixes mean the first eight bytes match, so only the bytes after them are
            // compared.
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            if (keyLength > kPrefixBytes) {
                int c = std::memcmp(base + std::size_t{a.entry} * step + kPrefixBytes,
                                    base + std::size_t{b.entry} * step + kPrefixBytes, keyLength - kPrefixBytes);
                if (c != 0) return c < 0;
            }
            return a.recno < b.recno;
        });
    }
    cursor_ = 0;
}

bool SortArea::next(std::uint32_t& recno, const char*& key, const char*& data)
{
    if (cursor_ >= order_.size()) return false;
    const Slot& slot = order_[cursor_++];
    // The address is worked out from the entry number each time because entries_ may have grown,
    // and moved, since the slot was made.
    const char* entry = entries_.data() + std::size_t{slot.entry} * entryLength_;
    recno = slot.recno;
    key = entry;
    data = entry + keyLength_;
    return true;
}

}  // namespace xbase
