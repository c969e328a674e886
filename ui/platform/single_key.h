#pragma once
// One key from a terminal that nobody has taken over (the unattended mode's retry question): the
// terminal is in raw mode for that key only, its modes are restored at once, and nothing is drawn.
#include <unistd.h>

// Reads one key from the terminal on `fd` with canonical input and echo off (signals still act), then
// restores the terminal's modes. A lone Escape is told from the start of a sequence by
// `escapeTimeoutMs` of silence, as the full-screen keyboard does. Returns the key's PC key code
// (27 for Escape, the byte of a character key), 0 for anything that is no key the decoder knows, and
// 0 when `fd` is no terminal or its input has ended.
int readSingleKey(int fd = STDIN_FILENO, int escapeTimeoutMs = 25);
