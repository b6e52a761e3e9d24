// SPDX-License-Identifier: MIT
// The run without a window or audio device: the machine runs as fast as the
// host allows, and only the files asked for see its frames and sound.
#pragma once

#include "host/frontend/options.h"
#include "host/frontend/run_outputs.h"
#include "host/frontend/session.h"
#include "host/frontend/stop_request.h"

namespace frontend {

struct RunReport {
    SessionResult result;
    StopReason stopReason = StopReason::none;
};

RunReport runHeadless(Session& session, const Options& options, RunOutputs& outputs);

// Moves the machine's sound since the last call into the outputs (the SB
// renders samples up to now).
void drainSound(machine::Machine& machine, RunOutputs& outputs, std::vector<int16_t>& buffer);

}  // namespace frontend
