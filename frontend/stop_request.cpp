/*
 * Turns SIGINT and SIGTERM into a flag that running code can poll through stopSignalled, and puts
 * stop reasons into words.
 */
#include "frontend/stop_request.h"

namespace frontend {
namespace {
// A signal handler may write this type; once set, the flag is never cleared.
volatile std::sig_atomic_t signalled = 0;

extern "C" void onStopSignal(int) { signalled = 1; }
}  // namespace

void installStopSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGPIPE, SIG_IGN);
}

bool stopSignalled() { return signalled != 0; }

const char* stopReasonText(StopReason reason) {
    switch (reason) {
        case StopReason::interrupted: return "interrupted";
        case StopReason::windowClosed: return "the window was closed";
        case StopReason::displayLost: return "the window or its display went away";
        case StopReason::maxTime: return "--max-time reached";
        case StopReason::none: break;
    }
    return "stopped";
}

}  // namespace frontend
