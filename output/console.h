#pragma once
// The console stream: std::cout, unit-buffered, every line end written as CR LF.
// Set up before main runs (a static initializer in console.cpp); every writer uses std::cout.
#include <ctime>
#include <ostream>

// A time value (date and time of day, local time), rendered as "MM/DD/YY HH:MM:SS" for the years
// 1901-1999 and "MM/DD/YYYY HH:MM:SS" otherwise.
struct TimeValue {
    std::time_t when;
};
std::ostream& operator<<(std::ostream& out, const TimeValue& value);

// Where the console's bytes go while a full screen is active on the same terminal: the screen driver
// installs a sink so that its teletype path keeps the cell model true. Null restores plain output.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual void write(const char* bytes, std::size_t count) = 0;   // already CR LF translated
};
void setConsoleSink(ConsoleSink* sink);
