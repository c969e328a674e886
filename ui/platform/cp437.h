#pragma once
// Code page 437 is the character set of every cell and of every text the UI draws; only the terminal
// driver meets Unicode, at the two edges: glyphs going out as UTF-8, typed characters coming in.
#include <cstdint>
#include <string>

// The glyph shown for a cell byte. 0x00 shows as a blank; 0x01-0x1F and 0x7F are the PC's pictures.
char32_t cp437ToUnicode(std::uint8_t byte);

// The CP437 byte for a typed character, or -1 when code page 437 has no such character.
int unicodeToCp437(char32_t codePoint);

void appendUtf8(std::string& out, char32_t codePoint);

// The glyph of a cell byte, as UTF-8.
void appendCp437Glyph(std::string& out, std::uint8_t byte);

// Text for a plain terminal line: control bytes stay as they are (so CR and LF act), 0x80-0xFF
// become their UTF-8 glyphs.
std::string cp437TextToUtf8(const char* text, std::size_t length);
