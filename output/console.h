#pragma once
// The console stream: std::cout, unit-buffered, every line end written as CR LF.
// Set up before main runs (a static initializer here and in console.cpp); every writer uses std::cout.
// Line ends follow OS/2's text mode: each '\n' leaves as "\r\n", a '\r' already in front included
// ("\r\n" leaves as "\r\r\n"). Write errors are not reported: a failing standard output loses text.
// The stream's buffer is never destroyed, so writing during static destruction works, and what is
// still pending when the program ends is flushed then.
#include <ctime>
#include <ostream>

// A time value (date and time of day, local time), rendered as "MM/DD/YY HH:MM:SS" for the years
// 1901-1999 and "MM/DD/YYYY HH:MM:SS" otherwise.
struct TimeValue {
    std::time_t when;
};
std::ostream& operator<<(std::ostream& out, const TimeValue& value);

// Where the console's bytes go while a full screen is active on the same terminal: the screen driver
// installs a sink so that its teletype path keeps the cell model true. Null restores plain output
// (write(2) on file descriptor 1). Pending text is delivered to the old destination first.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual void write(const char* bytes, std::size_t count) = 0;   // already CR LF translated
};
void setConsoleSink(ConsoleSink* sink);

// A null text writes nothing and leaves the stream good. The standard insertion sets badbit instead,
// which silences every later insertion. This overload wins over the standard one (a template) wherever
// it is visible: in code outside any namespace that declares an operator<< of its own. Non-null text
// is written exactly as the standard insertion writes it.
std::ostream& operator<<(std::ostream& out, const char* text);

// Installs the console stream; idempotent. Every file that includes this header runs it before main
// (as <iostream> does for the standard streams), so the stream is ready for any static object.
void setUpConsoleStream();
namespace console_detail {
[[maybe_unused]] static const bool streamReady = (setUpConsoleStream(), true);
}
