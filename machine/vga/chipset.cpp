// SPDX-License-Identifier: MIT
#include "machine/vga/chipset.h"

#include "machine/vga/registers.h"

namespace machine {
namespace {
// A card whose only SuperVGA extension is its VESA BIOS: the BIOS moves the
// window through a latch of the card's own that no documented port reaches.
class VesaOnlyCard : public Chipset {
public:
    using Chipset::Chipset;
    const char* oemName() const override { return "VESA SuperVGA"; }
};
}  // namespace

// The plain VGA decodes none of the extension indices: they read 00h and
// drop writes (as dosbox-staging's VGA does).
bool Chipset::peekSequencer(uint8_t, uint8_t&) const { return false; }
bool Chipset::writeSequencer(uint8_t, uint8_t) { return false; }
bool Chipset::peekGraphics(uint8_t, uint8_t&) const { return false; }
bool Chipset::writeGraphics(uint8_t, uint8_t) { return false; }
bool Chipset::peekCrtc(uint8_t, uint8_t&) const { return false; }
bool Chipset::writeCrtc(uint8_t, uint8_t) { return false; }

uint32_t Chipset::latchedWindowAddress(uint32_t windowOffset, uint8_t memoryMap) const {
    if (memoryMap != gc::mapA0000x64K) return windowOffset;
    return vesaWindow_ + windowOffset;
}

uint32_t Chipset::readAddress(uint32_t windowOffset, uint8_t memoryMap) const {
    return latchedWindowAddress(windowOffset, memoryMap);
}

uint32_t Chipset::writeAddress(uint32_t windowOffset, uint8_t memoryMap) const {
    return latchedWindowAddress(windowOffset, memoryMap);
}

std::unique_ptr<Chipset> makeChipset(VideoCard card, uint32_t memoryBytes) {
    switch (card) {
        case VideoCard::paradise: return makeParadise(memoryBytes);
        case VideoCard::trident: return makeTrident(memoryBytes);
        case VideoCard::et3000: return makeEt3000(memoryBytes);
        case VideoCard::et4000: return makeEt4000(memoryBytes);
        case VideoCard::vesa: return std::make_unique<VesaOnlyCard>(memoryBytes);
        case VideoCard::vga: break;
    }
    return std::make_unique<Chipset>(memoryBytes);
}

}  // namespace machine
