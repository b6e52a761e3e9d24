// Why a run was stopped from outside the program, and the signal handlers
// that ask for it. A handler only sets a flag; the retrace hook, which runs on
// the machine's own thread, turns it into Machine::requestStop().
#pragma once

#include <csignal>

namespace frontend {

enum class StopReason { none, interrupted, windowClosed, displayLost, maxTime };

// SIGINT and SIGTERM set the flag; SIGPIPE is ignored (a dead ffmpeg is a
// write error, not the end of the run).
void installStopSignals();
bool stopSignalled();

const char* stopReasonText(StopReason reason);

}  // namespace frontend
