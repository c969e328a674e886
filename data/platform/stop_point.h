#pragma once
// Named points in a run where a test can stop the process, to act as another program would at exactly
// that moment (the BBS writing to a list between its copy and its replacement), with no timing.
//
//   QUILLON_STOP_AT=name     the process stops itself (SIGSTOP) each time it passes the point;
//   QUILLON_STOP_AT=name:N   only the Nth time.
// The test sees the process stopped (state T in /proc), does its part, and sends SIGCONT.
//
// Points: "list-copied" (a working copy of a list has just been made, the list is not locked by us),
// "lock-refused" (a table lock was refused and the wait for it begins).
void stopPoint(const char* name);
