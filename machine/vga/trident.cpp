// SPDX-License-Identifier: MIT
// Trident TVGA 8900: the version register SEQ 0Bh and the mode registers
// SEQ 0Dh/0Eh, whose meaning depends on the "old"/"new" mode flip-flop.
#include "machine/vga/chipset.h"
#include "machine/vga/registers.h"

namespace machine {
namespace {

// SEQ 0Bh, chip version. A read returns the ID and switches 0Dh/0Eh to their
// new-mode registers; a write (any value) switches to the old-mode ones.
constexpr uint8_t versionIndex = 0x0B;
constexpr uint8_t chipId8900B = 0x03;
constexpr uint8_t modeControl2 = 0x0D;
// SEQ 0Eh, new mode: Mode Control 1.
//   7   6   5   4   3   2   1   0
//   -   -   -   -  [ 64 KB bank  ]
// The chip inverts bit 1 of what is written and reads the stored value back,
// so software selects bank n by writing n XOR 02h.
constexpr uint8_t modeControl1 = 0x0E;
constexpr uint8_t bankInvert = 0x02;
constexpr uint8_t bankMask = 0x0F;

class Trident : public Chipset {
public:
    using Chipset::Chipset;

    bool readSequencer(uint8_t index, uint8_t& value) override {
        if (index == versionIndex) newMode_ = true;
        return peekSequencer(index, value);
    }

    bool peekSequencer(uint8_t index, uint8_t& value) const override {
        switch (index) {
            case versionIndex: value = chipId8900B; return true;
            case modeControl2: value = newMode_ ? newControl2_ : oldControl2_; return true;
            case modeControl1: value = newMode_ ? newControl1_ : oldControl1_; return true;
            default: return false;
        }
    }

    bool writeSequencer(uint8_t index, uint8_t value) override {
        switch (index) {
            case versionIndex: newMode_ = false; return true;
            case modeControl2: (newMode_ ? newControl2_ : oldControl2_) = value; return true;
            case modeControl1:
                if (newMode_) {
                    newControl1_ = value ^ bankInvert;
                } else {
                    oldControl1_ = value;
                }
                return true;
            default: return false;
        }
    }

    // The new-mode bank moves the 64 KB window at A0000h (GC 06h map 01).
    uint32_t readAddress(uint32_t windowOffset, uint8_t memoryMap) const override {
        return banked(windowOffset, memoryMap);
    }
    uint32_t writeAddress(uint32_t windowOffset, uint8_t memoryMap) const override {
        return banked(windowOffset, memoryMap);
    }

    uint8_t nativeGraphicsMode() const override { return 0x5D; }
    void resetForModeSet() override {
        Chipset::resetForModeSet();
        newMode_ = true;
        newControl1_ = 0x00;
        newControl2_ = oldControl1_ = oldControl2_ = 0x00;
    }
    void setVesaWindow(uint32_t startBytes) override {
        newControl1_ = static_cast<uint8_t>((startBytes / bank64K) & bankMask);
    }
    uint32_t vesaWindow() const override { return (newControl1_ & bankMask) * bank64K; }
    const char* oemName() const override { return "Trident TVGA 8900"; }

private:
    uint32_t banked(uint32_t windowOffset, uint8_t memoryMap) const {
        if (memoryMap != gc::mapA0000x64K) return windowOffset;
        return (newControl1_ & bankMask) * bank64K + windowOffset;
    }

    bool newMode_ = false;
    uint8_t newControl1_ = 0, newControl2_ = 0;
    uint8_t oldControl1_ = 0, oldControl2_ = 0;
};

}  // namespace

std::unique_ptr<Chipset> makeTrident(uint32_t memoryBytes) { return std::make_unique<Trident>(memoryBytes); }

}  // namespace machine
