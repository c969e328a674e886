#pragma once
// While sorts run, SIGINT, SIGTERM and SIGHUP no longer kill the process halfway through a file: they
// ask the sort to stop after the file in hand (SortRun::setStopCheck), so that it leaves what a
// finished run leaves for the files handled so far. The program then ends with 128 + the signal.
class StopSignals {
public:
    StopSignals();    // installs the handlers; a signal received before is forgotten
    ~StopSignals();   // puts the previous handlers back
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first of the signals received since construction; 0 when none.
    static int received();
    // Records a stop asked for another way (Ctrl-C typed on the full screen counts as SIGINT).
    static void request(int signal);
    // Throws Interruption when a stop was asked for.
    static void endIfRequested();
};
