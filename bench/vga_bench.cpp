// SPDX-License-Identifier: MIT
// Rendering one frame for the front end, in both modes.
#include <benchmark/benchmark.h>

#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace {

void renderText(benchmark::State& state) {
    machine::Machine m;
    // 80x25 cells of two bytes, character then attribute. The attribute, i >> 3, changes every
    // four cells: i = 0 to 6 gives 0, i = 8 gives 1.
    for (uint32_t i = 0; i < 4000; i += 2) {
        m.writeByte(0xB8000 + i, static_cast<uint8_t>(i));
        m.writeByte(0xB8000 + i + 1, static_cast<uint8_t>(i >> 3));
    }
    machine::Frame frame;
    for (auto _ : state) {
        m.vga().render(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(renderText)->Unit(benchmark::kMicrosecond);

void renderGraphics(benchmark::State& state) {
    machine::MachineConfig config;
    config.video.card = machine::VideoCard::et4000;
    machine::Machine m(config);
    platform::Registers r;
    // AH = 0 sets a mode; AL = 2Eh is the ET4000's 640x480 mode in 256 colours.
    r.ax = 0x002E;
    m.softwareInterrupt(0x10, r);
    // Fills the 64 KiB window, about 102 rows of 640. As 7 is odd, every 256 bytes in a row hold
    // all 256 values.
    for (uint32_t i = 0; i < 0x10000; ++i) m.writeByte(0xA0000 + i, static_cast<uint8_t>(i * 7));
    machine::Frame frame;
    for (auto _ : state) {
        m.vga().render(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(renderGraphics)->Unit(benchmark::kMicrosecond);

}  // namespace
