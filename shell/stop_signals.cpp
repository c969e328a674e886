/*
 * Routes SIGINT, SIGTERM and SIGHUP to one handler that keeps only the first signal in a shared
 * flag; request sets the same flag, endIfRequested turns it into an Interruption, and the
 * destructor restores the handlers saved at construction.
 */
#include "shell/stop_signals.h"

#include <csignal>
#include <iterator>

#include "errors/interruption.h"

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Saved index for index with stopSignals, so each signal gets its own handler back.
struct sigaction previous[std::size(stopSignals)];
volatile std::sig_atomic_t receivedSignal = 0;

void onStopSignal(int signal)
{
    // A later signal never overwrites the first, so Interruption carries the first one received.
    if (receivedSignal == 0)
        receivedSignal = signal;
}

}  // namespace

StopSignals::StopSignals()
{
    receivedSignal = 0;
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onStopSignal;
    // Interrupted system calls resume: the sort's reads, writes and lock waits must not fail for it.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(stopSignals); ++i)
        sigaction(stopSignals[i], &action, &previous[i]);
}

StopSignals::~StopSignals()
{
    for (std::size_t i = 0; i < std::size(stopSignals); ++i)
        sigaction(stopSignals[i], &previous[i], nullptr);
}

int StopSignals::received()
{
    return receivedSignal;
}

void StopSignals::request(int signal)
{
    if (receivedSignal == 0)
        receivedSignal = signal;
}

void StopSignals::endIfRequested()
{
    if (receivedSignal != 0)
        throw Interruption{receivedSignal};
}
