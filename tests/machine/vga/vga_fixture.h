// SPDX-License-Identifier: MIT
// A fresh machine with a chosen video card, and the few CPU actions the VGA
// tests need.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace vgatest {

inline machine::MachineConfig configFor(machine::VideoCard card, uint32_t memoryBytes = 1024 * 1024,
                                        bool vesaBios = false) {
    machine::MachineConfig config;
    config.video.card = card;
    config.video.memoryBytes = memoryBytes;
    config.video.vesaBios = vesaBios;
    return config;
}

inline platform::Registers int10(machine::Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                                 uint16_t es = 0, uint16_t di = 0) {
    platform::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    r.di = di;
    m.softwareInterrupt(0x10, r);
    return r;
}

// AH=00h with AL = mode, or the VESA mode set (AX = 4F02h) of mode 0101h.
inline void setMode(machine::Machine& m, uint16_t ax) { int10(m, ax, ax == 0x4F02 ? 0x0101 : 0); }

inline uint8_t readIndexed(machine::Machine& m, uint16_t indexPort, uint8_t index) {
    m.out(indexPort, index);
    return m.in(static_cast<uint16_t>(indexPort + 1));
}

inline void writeIndexed(machine::Machine& m, uint16_t indexPort, uint8_t index, uint8_t value) {
    m.outWord(indexPort, static_cast<uint16_t>(value << 8 | index));
}

constexpr uint16_t seqPort = 0x3C4, gcPort = 0x3CE, crtcPort = 0x3D4;
constexpr uint32_t graphicsWindow = 0xA0000, textWindow = 0xB8000;

}  // namespace vgatest
