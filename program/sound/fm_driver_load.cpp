// SPDX-License-Identifier: MIT
// Placing the driver image in a DOS block of its own.
#include "program/assets/assets.h"
#include "platform/platform.h"
#include "program/sound/fm_driver_functions.h"
#include "program/sound/fm_driver_link.h"

namespace sound {
namespace {
constexpr uint16_t dosAllocate = 0x4800;  // INT 21h AH=48h, BX = paragraphs
}  // namespace

platform::FarPtr loadFmDriver() {
    platform::Registers regs;
    regs.ax = dosAllocate;
    regs.bx = fmDriverBlockParagraphs;
    platform::dosCall(regs);
    // Without a block there is nowhere to put the driver: the null entry
    // tells startFmDriver that no driver is there to start.
    if (regs.flags & platform::flagCarry) return platform::FarPtr{0, 0};
    platform::FarPtr entry{0, regs.ax};
    platform::copyToFar(entry, assets::fmDriverImage, assets::fmDriverImageBytes);
    return entry;
}

}  // namespace sound
