// SPDX-License-Identifier: MIT
// Synthesis speed of the Sound Blaster's OPL2: one second of audio with nine
// notes sounding, rendered from register writes on the virtual clock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"

namespace {

constexpr uint16_t oplIndex = 0x228;
constexpr uint16_t oplData = 0x229;

void writeOplRegister(machine::Machine& m, uint8_t reg, uint8_t value) {
    m.out(oplIndex, reg);
    m.out(oplData, value);
}

// Nine melodic channels keyed on, with a new note on one channel every 10 ms
// so that the writes interleave with the rendering as a song's do.
void BM_SynthesiseOneSecond(benchmark::State& state) {
    std::vector<int16_t> audio;
    audio.reserve(machine::SoundBlaster::sampleRateHz + 16);
    for (auto _ : state) {
        state.PauseTiming();
        machine::Machine m;
        for (uint8_t ch = 0; ch < 9; ++ch) {
            auto op = static_cast<uint8_t>((ch % 3) + 8 * (ch / 3));
            writeOplRegister(m, static_cast<uint8_t>(0x20 + op), 0x21);
            writeOplRegister(m, static_cast<uint8_t>(0x23 + op), 0x21);
            writeOplRegister(m, static_cast<uint8_t>(0x40 + op), 0x18);
            writeOplRegister(m, static_cast<uint8_t>(0x43 + op), 0x00);
            writeOplRegister(m, static_cast<uint8_t>(0x60 + op), 0xF4);
            writeOplRegister(m, static_cast<uint8_t>(0x63 + op), 0xF4);
            writeOplRegister(m, static_cast<uint8_t>(0x80 + op), 0x24);
            writeOplRegister(m, static_cast<uint8_t>(0x83 + op), 0x24);
            writeOplRegister(m, static_cast<uint8_t>(0xC0 + ch), 0x06);
        }
        audio.clear();
        m.soundBlaster().drainAudio(audio);
        state.ResumeTiming();
        for (int step = 0; step < 100; ++step) {
            auto ch = static_cast<uint8_t>(step % 9);
            writeOplRegister(m, static_cast<uint8_t>(0xB0 + ch), 0x00);
            writeOplRegister(m, static_cast<uint8_t>(0xA0 + ch), static_cast<uint8_t>(0x40 + 7 * step));
            writeOplRegister(m, static_cast<uint8_t>(0xB0 + ch), static_cast<uint8_t>(0x31 + (step % 3) * 4));
            m.spend(10 * machine::nsPerMillisecond);
            if (step % 10 == 9) m.soundBlaster().drainAudio(audio);
        }
        m.soundBlaster().drainAudio(audio);
        benchmark::DoNotOptimize(audio.data());
    }
    state.counters["samples"] = static_cast<double>(audio.size());
}
BENCHMARK(BM_SynthesiseOneSecond)->Unit(benchmark::kMillisecond);

// The same second on a machine without a card: the silent track's cost.
void BM_SilentSecond(benchmark::State& state) {
    machine::MachineConfig config;
    config.sound.present = false;
    machine::Machine m(config);
    std::vector<int16_t> audio;
    for (auto _ : state) {
        audio.clear();
        m.spend(machine::nsPerSecond);
        m.soundBlaster().drainAudio(audio);
        benchmark::DoNotOptimize(audio.data());
    }
}
BENCHMARK(BM_SilentSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
