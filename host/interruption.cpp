// SPDX-License-Identifier: MIT

#include "host/interruption.h"

#include <csignal>
#include <initializer_list>

namespace interruption {
namespace {

volatile std::sig_atomic_t signalCaught = 0;

void remember(int signal)
{
    signalCaught = signal;
}

} // namespace

void catchSignals()
{
    struct sigaction action = {};
    action.sa_handler = remember;
    // No SA_RESTART: a read waiting on a pipe returns, and the run ends.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}

bool caught()
{
    return signalCaught != 0;
}

int endRun(int status)
{
    if (const int signal = signalCaught) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}

} // namespace interruption
