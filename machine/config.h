// SPDX-License-Identifier: MIT
// What the virtual PC is built of. The command line fills it; tests build
// their own.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace machine {

enum class VideoCard { paradise, trident, et3000, et4000, vesa, vga };

struct VideoConfig {
    VideoCard card = VideoCard::et4000;
    uint32_t memoryBytes = 1024 * 1024;  // 256 KB, 512 KB or 1 MB
    bool vesaBios = false;               // a VESA BIOS on top of the card's own (always on for VideoCard::vesa)
    uint16_t vesaGranularityKb = 64;     // the VESA BIOS's window granularity: 4, 8, 16, 32 or 64
};

struct SoundConfig {
    bool present = true;                  // a Sound Blaster in the machine at all
    uint16_t basePort = 0x220;            // 0x210 to 0x260
    bool dsp = true;                      // the DSP answers
    bool opl = true;                      // the OPL2 answers at base + 8
    bool dspWrongIdentification = false;  // command 0xE0 answers something other than the complement
};

struct MachineConfig {
    VideoConfig video;
    SoundConfig sound;
    const CpuProfile* cpu = &cpuProfile486();
};

// The display memory the card really carries: an ET3000 addresses at most
// 512 KB (its segment select has three bits a bank, and no board had more),
// so a larger size asked of it gives 512 KB; every other card has what is
// asked.
uint32_t installedMemoryBytes(const VideoConfig& video);

// The finest step, in KB, in which the card can move its graphics window:
// Paradise's PR0A counts 4 KB, the Tseng and Trident bank registers 64 KB; a
// VESA BIOS on a card without bank registers of its own (vesa, vga) keeps the
// window start in a latch that takes any step.
uint16_t finestWindowStepKb(VideoCard card);
// The window granularity the VESA BIOS reports and moves by: the one asked
// for when it is one of 4, 8, 16, 32, 64 and no finer than the card's
// finest step, else 64 (a BIOS moves the window only as the chip can).
uint16_t vesaGranularityKb(const VideoConfig& video);

const char* videoCardName(VideoCard card);
// false for an unknown name.
bool videoCardByName(const char* name, VideoCard& card);
// "paradise, trident, et3000, et4000, vesa, vga"
const char* videoCardNames();

}  // namespace machine
