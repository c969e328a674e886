#pragma once
// TranscriptRecorder: while it lives, everything written to std::cout (the console stream) still goes
// where it went, and is also kept as lines, so that the interactive sort's transcript can be read back
// after it has scrolled off the screen.
#include <streambuf>
#include <string>
#include <vector>

class TranscriptRecorder : private std::streambuf {
public:
    TranscriptRecorder();    // puts itself in front of std::cout's buffer
    ~TranscriptRecorder() override;   // and takes itself out again
    TranscriptRecorder(const TranscriptRecorder&) = delete;
    TranscriptRecorder& operator=(const TranscriptRecorder&) = delete;

    // Every complete line so far, without its line end, then an unfinished last line if there is one.
    std::vector<std::string> lines() const;

private:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;
    void record(const char* text, std::streamsize count);

    std::streambuf* forward_;
    std::vector<std::string> lines_;
    std::string current_;
};
