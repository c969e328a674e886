/*
 * Tests the console stream with a capturing sink in place of standard output. SetUp installs the
 * stream and the sink, and TearDown restores plain output. The checks cover CR LF translation,
 * including text longer than the stream's buffer, delivery after every insertion, and the
 * rendering of values. They also cover TimeValue's two- and four-digit years in a fixed time zone.
 */
#include "output/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

class CapturingSink : public ConsoleSink {
public:
    void write(const char* bytes, std::size_t count) override { bytes_.append(bytes, count); }
    // Returns what arrived since the last take and empties the store, so each check sees only its
    // own insertions.
    std::string take() { return std::exchange(bytes_, {}); }

private:
    std::string bytes_;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setUpConsoleStream does nothing after its first call, so calling it in every SetUp is
        // harmless.
        setUpConsoleStream();
        setConsoleSink(&sink_);
    }
    void TearDown() override { setConsoleSink(nullptr); }
    CapturingSink sink_;
};

TEST_F(ConsoleTest, EveryLineEndLeavesAsCarriageReturnLineFeed) {
    std::cout << "Press any key..." << std::endl;
    EXPECT_EQ(sink_.take(), "Press any key...\r\n");
    std::cout << "one\ntwo\r\nthree\n\n";   // text mode: a '\r' in front does not spare the '\n'
    EXPECT_EQ(sink_.take(), "one\r\ntwo\r\r\nthree\r\n\r\n");

    std::string longText;
    // 700 lines of 5 bytes make 3500 bytes, more than the 1024-byte buffer. Overflow therefore
    // delivers several times before the final flush, and the joined pieces must still match.
    for (int i = 0; i < 700; ++i) {
        longText += "line\n";   // several buffers' worth
    }
    std::cout << longText;
    std::string expected;
    for (int i = 0; i < 700; ++i) {
        expected += "line\r\n";
    }
    EXPECT_EQ(sink_.take(), expected);
}

TEST_F(ConsoleTest, EachInsertionArrivesAtOnce) {
    std::cout << "AUTO-CLEANING: ";
    EXPECT_EQ(sink_.take(), "AUTO-CLEANING: ");
    std::cout << -42L;
    EXPECT_EQ(sink_.take(), "-42");
}

TEST_F(ConsoleTest, ValuesRenderAsTheWritersExpect) {
    const char* missing = nullptr;
    std::cout << "a" << (missing != nullptr ? missing : "") << "b" << std::string("FILE.ZIP   ") << "|" << -42L << " " << 7L;
    // The null pointer is never inserted, so the stream must stay good.
    EXPECT_TRUE(std::cout.good());
    EXPECT_EQ(sink_.take(), "abFILE.ZIP   |-42 7");
}

TEST(TimeValue, RendersTwoDigitYearsOnlyForTheTwentiethCentury) {
    const char* tz = std::getenv("TZ");
    std::optional<std::string> savedTz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "XST+5", 1);   // local time five hours west of UTC
    ::tzset();
    const struct {
        int year, month, day, hour, minute, second;
        const char* text;
    } cases[] = {
        {1995, 12, 10, 9, 5, 3, "12/10/95 09:05:03"},
        {2003, 12, 10, 9, 5, 3, "12/10/2003 09:05:03"},
        {1999, 12, 31, 23, 59, 59, "12/31/99 23:59:59"},
        {2000, 1, 1, 0, 0, 0, "01/01/2000 00:00:00"},
        {1901, 1, 5, 14, 3, 7, "01/05/01 14:03:07"},
        {1900, 6, 1, 12, 0, 0, "06/01/1900 12:00:00"},
    };
    for (const auto& c : cases) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        local.tm_isdst = 0;
        std::ostringstream out;
        out << TimeValue{std::mktime(&local)};
        EXPECT_EQ(out.str(), c.text);
    }
    std::ostringstream utcMidnight;
    utcMidnight << TimeValue{0};   // 1 January 1970 00:00 UTC is still 1969 here
    EXPECT_EQ(utcMidnight.str(), "12/31/69 19:00:00");
    // Puts back the caller's TZ, or its absence, so later tests see the time zone they started
    // with.
    if (savedTz) {
        ::setenv("TZ", savedTz->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
