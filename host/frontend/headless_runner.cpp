// SPDX-License-Identifier: MIT
#include "host/frontend/headless_runner.h"

#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"

namespace frontend {

// Runs a session to its end while a retrace callback moves sound and then the picture into the
// outputs and decides whether to stop. The reason for a stop is kept in the report, beside the
// session's own result.
void drainSound(machine::Machine& machine, RunOutputs& outputs, std::vector<int16_t>& buffer) {
    buffer.clear();
    machine.soundBlaster().drainAudio(buffer);
    if (outputs.wantsAudio()) outputs.audio(buffer);
}

RunReport runHeadless(Session& session, const Options& options, RunOutputs& outputs) {
    machine::Machine& machine = session.machine();
    // Without a WAV or a video nobody hears the card: the OPL2 need not synthesise.
    machine.soundBlaster().setAudioWanted(outputs.wantsAudio());
    RunReport report;
    machine::Nanoseconds maxTime = options.maxTime ? options.maxTime : defaultHeadlessMaxTime;
    StopReason timeUp = options.maxTime ? StopReason::maxTime : StopReason::headlessTimeLimit;
    std::vector<int16_t> sound;
    machine.onRetrace = [&] {
        // Once a reason is set, later retraces neither write output nor replace it.
        if (report.stopReason != StopReason::none) return;
        drainSound(machine, outputs, sound);
        outputs.retrace(machine, nullptr);
        // The first match wins: a signal outranks an output failure, which outranks the time
        // limit.
        if (stopSignalled()) report.stopReason = StopReason::interrupted;
        else if (!outputs.failure().empty()) report.stopReason = StopReason::outputFailed;
        else if (machine.now() >= maxTime) report.stopReason = timeUp;
        if (report.stopReason != StopReason::none) machine.requestStop();
    };
    report.result = session.run();
    // The callback refers to locals of this function, so it must not outlive the call.
    machine.onRetrace = nullptr;
    // Collects the sound made after the last retrace.
    drainSound(machine, outputs, sound);
    return report;
}

}  // namespace frontend
