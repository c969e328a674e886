#pragma once
// PC key codes: a key that produces a character gives its code (1-255); every other key gives its
// PC scan code times 256. 0 means "no key". Every keyboard driver reports keys in this form.
namespace Key {
constexpr int none = 0;
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int ctrlY = 25;
constexpr int escape = 27;
constexpr int ctrlC = 3;        // in raw mode the break key arrives as this character

constexpr int scan(int scanCode) { return scanCode * 256; }

constexpr int shiftTab = scan(15);
constexpr int home = scan(71);
constexpr int up = scan(72);
constexpr int pageUp = scan(73);
constexpr int left = scan(75);
constexpr int right = scan(77);
constexpr int end = scan(79);
constexpr int down = scan(80);
constexpr int pageDown = scan(81);
constexpr int insert = scan(82);
constexpr int del = scan(83);

// F1-F10 are scan codes 59-68; F11 and F12 came later and sit at 133 and 134.
constexpr int function(int n) { return n <= 10 ? scan(58 + n) : scan(122 + n); }
// A character that arrived inside a paste, not from a key: only an input field takes it (as typed),
// everything else drops it. Outside the PC's codes, so nothing mistakes it for a key.
constexpr int pasteFlag = 0x10000;
constexpr int pasted(int character) { return pasteFlag | character; }
constexpr bool isPasted(int key) { return (key & pasteFlag) != 0; }
constexpr int pastedCharacter(int key) { return key & 0xFF; }
}  // namespace Key
