/*
 * Turns doubles into 8-byte big-endian keys whose byte order matches numeric order, and turns them
 * back. Civil dates become day numbers through an era-based days-from-civil calculation. Stored
 * dates are parsed as eight digits, with blank or all-zero text counting as day 0.
 */
#include "xbase/cdx/key_encoding.h"

#include <bit>
#include <cstring>

namespace xbase::cdx {

std::string encodeNumericKey(double value) {
    if (value == 0.0) value = 0.0;   // folds -0.0 into +0.0
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Negative values have all bits inverted, so a larger magnitude sorts lower. Positive values
    // only gain the sign bit, so they sort above every negative.
    if (bits & 0x8000000000000000ull)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ull;
    std::string key(numericKeyLength, '\0');
    for (int i = 0; i < 8; ++i) key[i] = char((bits >> (56 - 8 * i)) & 0xFF);
    return key;
}

double decodeNumericKey(std::string_view key) {
    std::uint64_t bits = 0;
    // A key shorter than 8 bytes is read as fewer bytes, right-aligned rather than left-aligned.
    for (int i = 0; i < 8 && i < int(key.size()); ++i) bits = bits << 8 | std::uint8_t(key[i]);
    if (bits & 0x8000000000000000ull)
        bits &= ~0x8000000000000000ull;
    else
        bits = ~bits;
    return std::bit_cast<double>(bits);
}

std::int64_t julianDay(int year, int month, int day) {
    // Days from civil (proleptic Gregorian), shifted so that 1970-01-01 is JDN 2440588.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    // The subtraction of 399 makes the division floor for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Counts months from March, so March gives mp 0 and February gives 11, which puts the leap day
    // at the end of the shifted year.
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 2440588;
}

std::optional<std::int64_t> julianDayOfStoredDate(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    if (text.find_first_not_of(' ') == std::string_view::npos) return 0;
    if (text == "00000000") return 0;
    int parts[8];
    for (int i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        parts[i] = text[i] - '0';
    }
    const int year = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
    const int month = parts[4] * 10 + parts[5];
    const int day = parts[6] * 10 + parts[7];
    // Only ranges are checked: day 31 passes for any month and goes into julianDay unchanged.
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    return julianDay(year, month, day);
}

}  // namespace xbase::cdx
