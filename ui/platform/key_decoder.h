#pragma once
// Terminal input bytes to PC key codes, as a pure function. Understands the sequences of xterm,
// tmux/screen, the Linux console and rxvt whatever $TERM says: CSI (ESC [ params final), SS3 (ESC O x),
// the Linux console's ESC [ [ x, and UTF-8 characters, which become their CP437 bytes.
#include <cstddef>
#include <string_view>

struct KeyDecoding {
    enum class Result {
        key,         // `key` is the next key; `length` bytes were used
        ignored,     // `length` bytes form nothing the program knows (an unknown sequence, a character
                     // CP437 lacks, a broken UTF-8 byte); drop them whole, never as typed characters
        incomplete,  // the bytes so far begin a sequence; wait for more
        pasteStart,  // `length` bytes begin a bracketed paste: decode with decodePasted until pasteEnd
        pasteEnd,    // `length` bytes end the paste
    };
    Result result;
    int key = 0;
    std::size_t length = 0;
};

// Decodes the key at the start of `bytes`. `final` says that no more bytes are coming (the Escape
// timeout has passed): a lone ESC is then the Escape key, and a cut-off sequence is dropped. ESC
// followed at once by a character is that character's Alt key, as a PC reports it (Alt+Y: 21 * 256).
KeyDecoding decodeKey(std::string_view bytes, bool final);

// Decodes inside a bracketed paste: a printable character (CP437 for UTF-8) gives Key::pasted of it;
// line ends and other control bytes are dropped (they must never act as keys); ESC [ 201 ~ ends it.
KeyDecoding decodePasted(std::string_view bytes, bool final);
