#pragma once
// The two ways an error that ends an operation is shown: only its message text, never its kind.
#include "errors/error.h"

// The line report, main's last word before it returns 1: on the next screen row, in teletype fashion
// (control characters in the message act), with no line end after it. Where no full screen is up (the
// unattended mode) this needs no terminal takeover: the bytes are CR LF and the message, on standard
// output when that is a terminal, else the controlling terminal, else standard error.
void reportLine(const Error& error);

// The "ERROR" box, white on red, in the middle of the screen: the message (wrapped at the box's edge,
// broken at line feeds), then "Press any key...". Returns after a key; the screen is as before.
void reportError(const Error& error);
