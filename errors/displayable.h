#pragma once
// Text from outside the program (names and descriptions from tables, filebone lists, file names on
// disk) made safe to put into a transcript line or a message: each control character (0x00-0x1F, 0x7F)
// is shown in caret notation (ESC as ^[, BEL as ^G, LF as ^J, DEL as ^?), so that it can neither act on
// the sysop's terminal nor start a forged line. Every other byte stays as it is. Applied where the
// outside text is put into a message, never to a whole line: the program's own CR LF must stay.
#include <string>
#include <string_view>

inline std::string displayable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += '^';
            shown += static_cast<char>(byte ^ 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}
