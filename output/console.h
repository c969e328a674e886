#pragma once
// The console stream: std::cout, unit-buffered, every line end written as CR LF.
// Each program sets it up once, first thing in main (setUpConsoleStream); every writer uses std::cout.
// Line ends follow OS/2's text mode: each '\n' leaves as "\r\n", a '\r' already in front included
// ("\r\n" leaves as "\r\r\n"). A failing standard output (a full disk, a reader gone) does not stop the
// writers: the stream stays good, the text from the failure on is dropped, and consoleWriteFailure()
// says why, so that the program can report the lost transcript once its work is done.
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

// Where the console's bytes go while a full screen is active: the screen driver installs a sink so that
// its teletype path keeps the cell model true. With `alsoToStandardOutput` (standard output is not that
// terminal: a file, a pipe) the bytes go to standard output as well. Null restores plain output
// (write(2) on file descriptor 1). Pending text is delivered to the old destination first.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual void write(const char* bytes, std::size_t count) = 0;   // already CR LF translated
};
void setConsoleSink(ConsoleSink* sink, bool alsoToStandardOutput = false);

// Flushes the stream; then 0 when everything written to standard output arrived, else the errno of
// the first write that failed (EPIPE needs SIGPIPE ignored, or the failed write ends the program).
int consoleWriteFailure();

// Installs the console stream on std::cout; idempotent. A program calls it first thing in main. Like
// the standard insertion, a null const char* sets badbit: a writer whose text may be missing writes
// what it means instead.
void setUpConsoleStream();
