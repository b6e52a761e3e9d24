// SPDX-License-Identifier: MIT
// The picture reveal: 307,200 putPixel calls through the platform onto the
// machine's banked window, and one putPixel in the current bank.
#include <benchmark/benchmark.h>

#include "program/display/chipset_detection.h"
#include "program/display/mode_control.h"
#include "program/display/pixel_writer.h"
#include "program/effects/picture_reveal.h"
#include "program/loader/program.h"
#include "machine/machine.h"
#include "machine/binding/machine_binding.h"

namespace {

void reveal(benchmark::State& state, machine::VideoCard card) {
    machine::MachineConfig config;
    config.video.card = card;
    machine::Machine m(config);
    platform::MachineBackend backend(m);
    platform::ScopedBinding binding(backend);
    // The program code reaches the machine through the binding, so the binding has to be in place
    // first. Detection runs once, outside the timed loop.
    loader::startProgram();
    display::detectChipset();
    for (auto _ : state) {
        // Each pass sets the mode afresh with the clock stopped, so only the reveal itself is
        // measured.
        state.PauseTiming();
        display::setGraphicsMode();
        state.ResumeTiming();
        effects::revealPicture();
    }
    // The count is per iteration: the library multiplies it by the iterations and divides by the
    // elapsed time, giving pixels per second.
    state.counters["pixels_per_s"] = benchmark::Counter(307200.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RevealEt4000(benchmark::State& state) { reveal(state, machine::VideoCard::et4000); }
void BM_RevealVesa(benchmark::State& state) { reveal(state, machine::VideoCard::vesa); }

void BM_PutPixelSameBank(benchmark::State& state) {
    machine::Machine m;
    platform::MachineBackend backend(m);
    platform::ScopedBinding binding(backend);
    loader::startProgram();
    display::detectChipset();
    display::setGraphicsMode();
    int16_t x = 0;
    for (auto _ : state) {
        display::putPixel(x, 10, 0x42);
        // x wraps from 255 to 0. With 640 one-byte pixels a row, row 10 gives offsets 6400 to
        // 6655, all inside the first 64 KiB, so no call needs a bank switch.
        x = static_cast<int16_t>((x + 1) & 0xFF);
    }
}

}  // namespace

BENCHMARK(BM_RevealEt4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevealVesa)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutPixelSameBank)->Unit(benchmark::kNanosecond);
