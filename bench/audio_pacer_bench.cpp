// SPDX-License-Identifier: MIT
// The window's sound path: one second of the card's samples resampled to a
// 48 kHz device, with the drift control running.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "host/frontend/audio_pacer.h"

namespace {

void pacerSecond(benchmark::State& state) {
    constexpr int inputRate = 49716, perRetrace = 829;
    std::vector<int16_t> tone(perRetrace);
    for (int i = 0; i < perRetrace; ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    frontend::AudioPacer pacer(inputRate, static_cast<int>(state.range(0)), 0.060);
    std::vector<int16_t> out;
    for (auto _ : state) {
        for (int r = 0; r < 60; ++r) {
            out.clear();
            pacer.convert(tone.data(), tone.size(), 2880, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(pacerSecond)->Arg(48000)->Arg(49716)->Unit(benchmark::kMillisecond);

}  // namespace
