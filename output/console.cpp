#include "output/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>

#include "output/write_all.h"

namespace {

// Collects what the stream inserts and hands it on translated, at every flush (with unitbuf, after
// every insertion) and whenever the buffer fills.
class ConsoleBuffer : public std::streambuf {
public:
    ConsoleBuffer() { setp(pending_, pending_ + kSize); }

    void setSink(ConsoleSink* sink, bool alsoToStandardOutput) {
        deliver();
        sink_ = sink;
        alsoToStandardOutput_ = alsoToStandardOutput;
    }

    int failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override {
        deliver();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        deliver();
        return 0;
    }

private:
    static constexpr std::size_t kSize = 1024;

    void deliver() {
        char translated[2 * kSize];
        std::size_t length = 0;
        for (const char* p = pbase(); p != pptr(); ++p) {
            if (*p == '\n') {
                translated[length++] = '\r';
            }
            translated[length++] = *p;
        }
        setp(pending_, pending_ + kSize);
        if (length == 0) {
            return;
        }
        if (sink_ != nullptr) {
            sink_->write(translated, length);
        }
        if ((sink_ == nullptr || alsoToStandardOutput_) && failure_ == 0) {
            // After the first failure nothing more is written: the transcript ends where it broke off
            // rather than going on with a gap in it.
            failure_ = writeAll(STDOUT_FILENO, translated, length);
        }
    }

    char pending_[kSize];
    ConsoleSink* sink_ = nullptr;
    int failure_ = 0;
    bool alsoToStandardOutput_ = false;
};

// Never destroyed: std::cout is flushed after every static destructor has run.
ConsoleBuffer& consoleBuffer() {
    static ConsoleBuffer* buffer = new ConsoleBuffer;
    return *buffer;
}

}  // namespace

void setUpConsoleStream() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    static std::ios_base::Init standardStreams;   // std::cout exists before it is touched
    std::cout.rdbuf(&consoleBuffer());
    std::cout.setf(std::ios_base::unitbuf);
}

void setConsoleSink(ConsoleSink* sink, bool alsoToStandardOutput) { consoleBuffer().setSink(sink, alsoToStandardOutput); }

int consoleWriteFailure() {
    std::cout.flush();
    return consoleBuffer().failure();
}

std::ostream& operator<<(std::ostream& out, const TimeValue& value) {
    std::tm local{};
    ::localtime_r(&value.when, &local);
    int year = local.tm_year + 1900;
    char text[64];
    if (year >= 1901 && year <= 1999) {
        std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, year % 100);
    } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, year);
    }
    std::size_t dateLength = std::char_traits<char>::length(text);
    std::snprintf(text + dateLength, sizeof text - dateLength, " %02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    return std::operator<<(out, text);
}
