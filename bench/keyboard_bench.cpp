// SPDX-License-Identifier: MIT
// Keyboard bytes through the controller and a handler on vector 9: the BIOS's
// INT 9 alone (A pressed and released), and the loader's guard in front of it
// (a storm of random bytes).
#include <benchmark/benchmark.h>

#include <random>

#include "program/loader/keyboard_guard.h"
#include "program/loader/loader_state.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/binding/machine_binding.h"

namespace {

constexpr int bytesPerRun = 10'000;

void keyBytes(benchmark::State& state, bool guard) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto _ : state) {
        machine::Machine m;
        platform::MachineBackend backend(m);
        platform::ScopedBinding binding(backend);
        loader::resetLoaderState();
        if (guard) loader::hookKeyboard();
        for (int i = 0; i < bytesPerRun; ++i) {
            // The BIOS alone gets typing (random bytes would hit Ctrl+Alt+Del);
            // the guard gets any byte at all.
            auto b = static_cast<uint8_t>(guard ? byte(random) : (i % 2 ? 0x9E : 0x1E));
            m.keyboard().injectByte(b);
            // As fast as the cable takes them: the keyboard's buffer holds 16.
            m.idleUntil(m.now() + 1400 * machine::nsPerMicrosecond);
        }
        m.idleUntil(m.now() + 100 * machine::nsPerMillisecond);
        benchmark::DoNotOptimize(m.keyboard().biosBuffer().count());
    }
    state.SetItemsProcessed(state.iterations() * bytesPerRun);
}

void BM_KeyBytesThroughBios(benchmark::State& state) { keyBytes(state, false); }
void BM_KeyBytesThroughGuard(benchmark::State& state) { keyBytes(state, true); }
BENCHMARK(BM_KeyBytesThroughBios)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyBytesThroughGuard)->Unit(benchmark::kMillisecond);

}  // namespace
