#pragma once
// The exit codes main chooses. (255 after a failed field assertion comes from the data layer.)
enum class ExitCode {
    ok = 0,
    error = 1,   // an error, reported on its own line
    usage = 2,   // a command line that cannot be obeyed; nothing was done
};

// After a stop by a signal (SIGINT, Ctrl-C, SIGTERM, SIGHUP): 128 + the signal's number, as a shell
// reports a process that the signal ended.
constexpr int exitCodeForSignal(int signal) { return 128 + signal; }
