#pragma once
// Interruption: the user or the system asked the program to end (Ctrl-C, SIGINT, SIGTERM, SIGHUP).
// Deliberately not an Error and not a std::exception: no error guard catches it on the way up, only
// main, which ends the program with 128 + the signal's number once everything has been unwound and
// the terminal given back.
struct Interruption {
    int signal;
};
