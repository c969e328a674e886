#include "ui/platform/key_decoder.h"

#include "ui/platform/cp437.h"
#include "ui/platform/key_codes.h"

namespace {
using Result = KeyDecoding::Result;

KeyDecoding key(int code, std::size_t length) { return {Result::key, code, length}; }
KeyDecoding ignored(std::size_t length) { return {Result::ignored, 0, length}; }
KeyDecoding waitOrDrop(std::size_t available, bool final) {
    return final ? ignored(available) : KeyDecoding{Result::incomplete, 0, 0};
}

// Letters that end a cursor-key or keypad sequence, in CSI and SS3 alike.
int letterKey(char letter) {
    switch (letter) {
        case 'A': case 'a': return Key::up;      // lower case: rxvt with Shift or Ctrl
        case 'B': case 'b': return Key::down;
        case 'C': case 'c': return Key::right;
        case 'D': case 'd': return Key::left;
        case 'H': return Key::home;
        case 'F': return Key::end;
        case 'P': return Key::function(1);
        case 'Q': return Key::function(2);
        case 'R': return Key::function(3);
        case 'S': return Key::function(4);
        case 'Z': return Key::shiftTab;
        default: return 0;
    }
}

// ESC [ n ~ (and rxvt's ESC [ n ^, $, @ with Ctrl or Shift): the key is the first parameter.
int numberedKey(int number) {
    switch (number) {
        case 1: case 7: return Key::home;
        case 2: return Key::insert;
        case 3: return Key::del;
        case 4: case 8: return Key::end;
        case 5: return Key::pageUp;
        case 6: return Key::pageDown;
        case 11: case 12: case 13: case 14: case 15: return Key::function(number - 10);
        case 17: case 18: case 19: case 20: case 21: return Key::function(number - 11);
        case 23: case 24: return Key::function(number - 12);
        default: return 0;
    }
}

// The PC's code for Alt plus the key that types `character` (US layout; Shift does not matter):
// Alt+letter and Alt+punctuation give the key's scan code, Alt+1..0, Alt+- and Alt+= their own.
int altKey(unsigned char character) {
    static constexpr const char* rows[] = {"qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static constexpr int rowStarts[] = {0x10, 0x1E, 0x2C};
    static constexpr const char* shifted = "!@#$%^&*()_+{}:\"~|<>?";
    static constexpr const char* unshifted = "1234567890-=[];'`\\,./";
    if (character >= 'A' && character <= 'Z') character = static_cast<unsigned char>(character - 'A' + 'a');
    for (const char* s = shifted; *s != '\0'; ++s)
        if (*s == character) character = static_cast<unsigned char>(unshifted[s - shifted]);
    if (character >= '1' && character <= '9') return Key::scan(0x78 + character - '1');
    switch (character) {
        case '0': return Key::scan(0x81);
        case '-': return Key::scan(0x82);
        case '=': return Key::scan(0x83);
        case '\\': return Key::scan(0x2B);
        case ' ': return ' ';              // the PC gives Alt+Space its character
        case '\r': return Key::scan(0x1C);
        case '\t': return Key::scan(0xA5);
        case 0x7F: case '\b': return Key::scan(0x0E);
        default: break;
    }
    for (int row = 0; row < 3; ++row)
        for (const char* k = rows[row]; *k != '\0'; ++k)
            if (*k == character) return Key::scan(rowStarts[row] + static_cast<int>(k - rows[row]));
    return 0;
}

KeyDecoding decodeCsi(std::string_view bytes, bool final) {
    // bytes starts with ESC [
    if (bytes.size() < 3) return waitOrDrop(bytes.size(), final);
    if (bytes[2] == '[') {   // Linux console function keys: ESC [ [ A..E
        if (bytes.size() < 4) return waitOrDrop(bytes.size(), final);
        char letter = bytes[3];
        return letter >= 'A' && letter <= 'E' ? key(Key::function(letter - 'A' + 1), 4) : ignored(4);
    }
    int firstNumber = -1;
    bool firstDone = false;
    bool privateMarker = false;   // '<' to '?': a terminal's report or private mode, never a key
    std::size_t i = 2;
    for (; i < bytes.size(); ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= '0' && byte <= '9' && !firstDone) {
            firstNumber = (firstNumber < 0 ? 0 : firstNumber * 10) + (byte - '0');
            if (firstNumber > 1000) firstNumber = 1000;
        } else if (byte >= 0x30 && byte <= 0x3F) {
            if (byte >= 0x3C) privateMarker = true;
            firstDone = true;   // ';' or another parameter byte: the modifiers that follow are ignored
        } else if (byte == '$') {
            break;              // rxvt's Shift form of ESC [ n ~
        } else if (byte >= 0x20 && byte <= 0x2F) {
            continue;           // intermediate bytes
        } else if (byte >= 0x40 && byte <= 0x7E) {
            break;
        } else {
            return ignored(i);  // a control byte inside: drop what came before it
        }
    }
    if (i == bytes.size()) return waitOrDrop(bytes.size(), final);
    char finalByte = bytes[i];
    std::size_t length = i + 1;
    int code = 0;
    if (privateMarker) {
        code = 0;
    } else if (finalByte == '~' && (firstNumber == 200 || firstNumber == 201)) {
        return {firstNumber == 200 ? Result::pasteStart : Result::pasteEnd, 0, length};
    } else if (finalByte == '~' || finalByte == '^' || finalByte == '$' || finalByte == '@') {
        code = numberedKey(firstNumber);
    } else if (firstNumber <= 1) {   // letters take no number, or 1 before the modifier
        code = letterKey(finalByte);
    }
    return code != 0 ? key(code, length) : ignored(length);
}

KeyDecoding decodeSs3(std::string_view bytes, bool final) {
    // bytes starts with ESC O
    if (bytes.size() < 3) return waitOrDrop(bytes.size(), final);
    char letter = bytes[2];
    if (letter == 'M') return key(Key::enter, 3);   // keypad Enter in application mode
    if (letter >= 'j' && letter <= 'y') return key("*+,-./0123456789"[letter - 'j'], 3);   // keypad
    int code = letterKey(letter);
    return code != 0 ? key(code, 3) : ignored(3);
}

KeyDecoding decodeUtf8(std::string_view bytes, bool final) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return ignored(1);
    char32_t codePoint = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return waitOrDrop(bytes.size(), final);
        auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return ignored(i);   // broken: later keys must survive
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    int byte = codePoint >= 0x80 ? unicodeToCp437(codePoint) : -1;
    return byte > 0 ? key(byte, length) : ignored(length);
}
}  // namespace

KeyDecoding decodePasted(std::string_view bytes, bool final) {
    static constexpr std::string_view pasteEnd = "\x1b[201~";
    if (bytes.empty()) return {Result::incomplete, 0, 0};
    auto first = static_cast<unsigned char>(bytes[0]);
    if (first == 0x1B) {
        if (bytes.substr(0, pasteEnd.size()) == pasteEnd) return {Result::pasteEnd, 0, pasteEnd.size()};
        if (bytes.size() < pasteEnd.size() && pasteEnd.substr(0, bytes.size()) == bytes && !final)
            return {Result::incomplete, 0, 0};
        return ignored(1);
    }
    if (first < 0x20 || first == 0x7F) return ignored(1);
    if (first < 0x80) return key(Key::pasted(first), 1);
    KeyDecoding character = decodeUtf8(bytes, final);
    if (character.result == Result::key) character.key = Key::pasted(character.key);
    return character;
}

KeyDecoding decodeKey(std::string_view bytes, bool final) {
    if (bytes.empty()) return {Result::incomplete, 0, 0};
    auto first = static_cast<unsigned char>(bytes[0]);
    if (first == 0x1B) {
        if (bytes.size() == 1) return final ? key(Key::escape, 1) : KeyDecoding{Result::incomplete, 0, 0};
        if (bytes[1] == '[') return decodeCsi(bytes, final);
        if (bytes[1] == 'O') return decodeSs3(bytes, final);
        // ESC at once followed by a character is what terminals send for Alt plus that character.
        // A second ESC is the Escape key pressed twice; the first is one key of its own.
        auto next = static_cast<unsigned char>(bytes[1]);
        if (next == 0x1B) return key(Key::escape, 1);
        if (next >= 0x80) {   // Alt plus a character the PC keyboard has no Alt key for
            KeyDecoding character = decodeUtf8(bytes.substr(1), final);
            if (character.result == Result::incomplete) return character;
            return ignored(1 + character.length);
        }
        int code = altKey(next);
        return code != 0 ? key(code, 2) : ignored(2);
    }
    if (first == 0x7F) return key(Key::backspace, 1);   // terminals send DEL for Backspace
    if (first == '\n') return key(Key::enter, 1);       // keypad Enter outside application mode
    if (first == 0) return ignored(1);
    if (first < 0x80) return key(first, 1);
    return decodeUtf8(bytes, final);
}
