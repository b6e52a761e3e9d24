// SPDX-License-Identifier: MIT
// A whole show, headless and unthrottled, Escape at 12 s as a viewer would:
// how many seconds of the virtual PC one second of the host runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "host/frontend/session.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"

namespace {

constexpr machine::Nanoseconds escapeAt = 12 * machine::nsPerSecond;

void wholeShow(benchmark::State& state, machine::MachineConfig config, bool audioWanted = true) {
    double virtualSeconds = 0, hostSeconds = 0;
    std::vector<int16_t> sound;
    for (auto _ : state) {
        frontend::Session session(config);
        machine::Machine& m = session.machine();
        m.soundBlaster().setAudioWanted(audioWanted);
        m.keyboard().schedule({{escapeAt, machine::keyEscape, true},
                               {escapeAt + 100 * machine::nsPerMillisecond, machine::keyEscape, false}});
        // Sound drained at each retrace, as the headless runner does when writing WAV.
        m.onRetrace = [&] {
            sound.clear();
            m.soundBlaster().drainAudio(sound);
        };
        auto start = std::chrono::steady_clock::now();
        frontend::SessionResult result = session.run();
        hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        virtualSeconds += machine::nsToSeconds(result.endTime);
        if (result.end != frontend::SessionResult::End::exited) state.SkipWithError("the show did not complete");
    }
    state.counters["virtual_per_host"] = virtualSeconds / hostSeconds;
    state.counters["virtual_s"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kAvgIterations);
}

void BM_WholeShowEt4000(benchmark::State& state) { wholeShow(state, machine::MachineConfig{}); }
// The card is there and the program plays its song, but nobody listens (a
// headless run without WAV or video): the OPL2 keeps time, status and timers
// without synthesising.
void BM_WholeShowUnheard(benchmark::State& state) { wholeShow(state, machine::MachineConfig{}, false); }
void BM_WholeShowSilent(benchmark::State& state) {
    machine::MachineConfig c;
    c.sound.present = false;
    wholeShow(state, c);
}

}  // namespace

BENCHMARK(BM_WholeShowEt4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeShowUnheard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeShowSilent)->Unit(benchmark::kMillisecond)->Iterations(3);
