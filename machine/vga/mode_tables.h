// SPDX-License-Identifier: MIT
// The register values the video BIOS loads for its modes (the IBM VGA BIOS's
// table for mode 03h; the 640x480 timing of mode 12h with the sequencer and
// graphics controller of a 256-colour packed-pixel mode for 640x480x256).
#pragma once

#include <cstdint>

#include "machine/vga/registers.h"

namespace machine {

struct ModeRegisters {
    uint8_t miscOutput;
    uint8_t sequencer[sequencerCount];
    uint8_t crtc[crtcCount];
    uint8_t graphics[graphicsCount];
    uint8_t attribute[attributeCount];
};

extern const ModeRegisters textMode80x25;
extern const ModeRegisters graphicsMode640x480x256;

}  // namespace machine
