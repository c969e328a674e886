/*
 * A streambuf put in front of std::cout's buffer: each write goes through record, which splits it
 * into lines, and then on unchanged to the saved buffer, which the destructor puts back.
 */
#include "shell/transcript_recorder.h"

#include <iostream>

// std::cout.rdbuf(this) installs the recorder and returns the previous buffer, which becomes
// forward_.
TranscriptRecorder::TranscriptRecorder() : forward_(std::cout.rdbuf(this)) {}

TranscriptRecorder::~TranscriptRecorder()
{
    std::cout.rdbuf(forward_);
}

std::vector<std::string> TranscriptRecorder::lines() const
{
    std::vector<std::string> all = lines_;
    if (!current_.empty())
        all.push_back(current_);
    return all;
}

void TranscriptRecorder::record(const char* text, std::streamsize count)
{
    for (std::streamsize i = 0; i < count; ++i) {
        if (text[i] == '\n') {
            lines_.push_back(current_);
            current_.clear();
        } else if (text[i] != '\r') {
            current_ += text[i];
        }
    }
}

TranscriptRecorder::int_type TranscriptRecorder::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    record(&character, 1);
    forward_->sputc(character);
    return c;
}

std::streamsize TranscriptRecorder::xsputn(const char* text, std::streamsize count)
{
    record(text, count);
    forward_->sputn(text, count);
    return count;
}

int TranscriptRecorder::sync()
{
    return forward_->pubsync();
}
