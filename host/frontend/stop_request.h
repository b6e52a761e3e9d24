// SPDX-License-Identifier: MIT
// Why a run was stopped from outside the program, and the signal handlers
// that ask for it. A handler only sets a flag; the retrace hook, which runs on
// the machine's own thread, turns it into Machine::requestStop().
#pragma once

#include <csignal>

namespace frontend {

enum class StopReason { none, interrupted, windowClosed, displayLost, maxTime, headlessTimeLimit, outputFailed };

// SIGINT, SIGTERM, SIGHUP (the terminal went away), SIGUSR1, SIGUSR2 and
// SIGALRM set the flag: whatever asks a run to end, its outputs are
// completed. SIGPIPE and SIGXFSZ are ignored: a dead reader or a file size
// limit is a write error, reported as such. Installed before any output is
// created, so no file is left half-made by an early signal.
void installStopSignals();
bool stopSignalled();
// The signal that asked, for messages: "SIGINT".
const char* stopSignalName();

const char* stopReasonText(StopReason reason);

}  // namespace frontend
