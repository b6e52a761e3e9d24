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

const char* videoCardName(VideoCard card);
// false for an unknown name.
bool videoCardByName(const char* name, VideoCard& card);
// "paradise, trident, et3000, et4000, vesa, vga"
const char* videoCardNames();

}  // namespace machine
