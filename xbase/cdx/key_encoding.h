#pragma once
// How values become index keys: keys compare as unsigned bytes, so numbers and dates are turned
// into byte strings whose byte order is their numeric order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xbase::cdx {

inline constexpr int numericKeyLength = 8;

// A number as an 8-byte key: the IEEE-754 double, big-endian, with the sign bit flipped for values
// >= 0 and every bit inverted for negative ones (-0.0 is stored as +0.0).
std::string encodeNumericKey(double value);
double decodeNumericKey(std::string_view key);   // the inverse; for reading and for tests

// Julian day number of a proleptic Gregorian date (2000-01-01 is 2451545).
std::int64_t julianDay(int year, int month, int day);

// The Julian day of a stored CCYYMMDD date; 0 for an empty one (blanks or zeros). Text that is not
// a date yields no value.
std::optional<std::int64_t> julianDayOfStoredDate(std::string_view ccyymmdd);

}  // namespace xbase::cdx
