// SPDX-License-Identifier: MIT
#include "host/frontend/stop_request.h"

#include <cstring>

namespace frontend {
namespace {
// Records the first stop signal for the run to poll, and puts stop reasons into words. The handler
// does nothing but store the number in this flag, of the type the language lets a handler write;
// stopSignalled() and stopSignalName() read it. Zero means none has come, as signal numbers are
// positive.
volatile std::sig_atomic_t signalled = 0;

extern "C" void onStopSignal(int number) {
    // The first signal is kept, so a later one does not change the name given in messages.
    if (signalled == 0) signalled = number;
}

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM};
}  // namespace

void installStopSignals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: a write into a pipe or a wait for ffmpeg
    // is finished, not failed.
    action.sa_flags = SA_RESTART;
    for (int s : stopSignals) sigaction(s, &action, nullptr);
    // With these two ignored, the write itself fails, with EPIPE or EFBIG, instead of the signal
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool stopSignalled() { return signalled != 0; }

const char* stopSignalName() {
    switch (signalled) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGUSR1: return "SIGUSR1";
        case SIGUSR2: return "SIGUSR2";
        case SIGALRM: return "SIGALRM";
        default: return "a signal";
    }
}

const char* stopReasonText(StopReason reason) {
    switch (reason) {
        case StopReason::interrupted: return "interrupted";
        case StopReason::windowClosed: return "the window was closed";
        case StopReason::displayLost: return "the window or its display went away";
        case StopReason::maxTime: return "--max-time reached";
        case StopReason::headlessTimeLimit:
            return "a headless run stops after 300 s of virtual time unless --max-time says otherwise";
        case StopReason::outputFailed: return "an output could not be written";
        case StopReason::none: break;
    }
    return "stopped";
}

}  // namespace frontend
