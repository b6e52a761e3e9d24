// SPDX-License-Identifier: MIT
// Paradise / Western Digital PVGA1A: the extension registers PR0A-PR5 at
// graphics controller indices 09h-0Fh.
//
// The lock follows dosbox-staging's model: while PR5 bits 2-0 are not 101b,
// PR0A-PR4 drop writes and read 00h; PR5 itself always reads back as written.
#include "machine/vga/chipset.h"
#include "machine/vga/registers.h"

namespace machine {
namespace {

constexpr uint8_t pr0aBankA = 0x09;  // PR0A
constexpr uint8_t pr0bBankB = 0x0A;  // PR0B
constexpr uint8_t pr1Memory = 0x0B;  // PR1
constexpr uint8_t pr2 = 0x0C, pr3 = 0x0D, pr4 = 0x0E;
constexpr uint8_t pr5Lock = 0x0F;  // PR5

// PR0A, bank A: added to CPU address bits 19-12.
//   7   6   5   4   3   2   1   0
//  [*] [   bank offset, 4 KB units  ]
// * bit 7 only on the 1 MB chips (WD90C30 and later): with 512 KB or less
//   the offset has seven bits.
constexpr uint8_t bankMask512K = 0x7F;
constexpr uint8_t bankMask1M = 0xFF;
constexpr uint32_t bankUnitBytes = 4096;

// PR1, memory size and configuration.
//   7   6     5   4     3        2         1         0
//  [memory]  [map ]  PR0B on  16-bit mem 16-bit ROM  ROM
//  memory: 00 256 KB without banking, 01 256 KB, 10 512 KB, 11 1 MB
constexpr uint8_t pr1MemoryShift = 6;
constexpr uint8_t pr1Writable = 0x08;  // software may change only the dual-bank enable

// PR5: bits 2-0 = 101b unlock PR0-PR4.
constexpr uint8_t pr5UnlockMask = 0x07;
constexpr uint8_t pr5Unlock = 0x05;

class Paradise : public Chipset {
public:
    explicit Paradise(uint32_t memoryBytes)
        : Chipset(memoryBytes), bankMask_(memoryBytes >= 1024 * 1024 ? bankMask1M : bankMask512K) {
        uint8_t size = memoryBytes >= 1024 * 1024 ? 3 : memoryBytes >= 512 * 1024 ? 2 : 1;
        pr1_ = static_cast<uint8_t>(size << pr1MemoryShift);
    }

    bool peekGraphics(uint8_t index, uint8_t& value) const override {
        if (index == pr5Lock) {
            value = pr5_;
            return true;
        }
        auto reg = lockedRegister(index);
        if (reg == nullptr) return false;
        value = unlocked() ? this->*reg : 0x00;
        return true;
    }

    bool writeGraphics(uint8_t index, uint8_t value) override {
        if (index == pr5Lock) {
            pr5_ = value;
            return true;
        }
        auto reg = lockedRegister(index);
        if (reg == nullptr) return false;
        if (!unlocked()) return true;
        if (index == pr1Memory) {
            pr1_ = static_cast<uint8_t>((pr1_ & ~pr1Writable) | (value & pr1Writable));
        } else {
            this->*reg = value;
        }
        return true;
    }

    // PR0A moves every window the GC decodes, the text window at B8000h as
    // well as the graphics window.
    uint32_t readAddress(uint32_t windowOffset, uint8_t) const override { return banked(windowOffset); }
    uint32_t writeAddress(uint32_t windowOffset, uint8_t) const override { return banked(windowOffset); }

    uint8_t nativeGraphicsMode() const override { return 0x5F; }

    // The BIOS clears the bank registers and the dual-bank enable and keeps
    // the caller's lock state.
    void resetForModeSet() override {
        Chipset::resetForModeSet();
        pr0a_ = pr0b_ = pr2_ = pr3_ = pr4_ = 0;
        pr1_ &= static_cast<uint8_t>(~pr1Writable);
    }

    void setVesaWindow(uint32_t startBytes) override { pr0a_ = static_cast<uint8_t>(startBytes / bankUnitBytes); }
    uint32_t vesaWindow() const override { return (pr0a_ & bankMask_) * bankUnitBytes; }
    const char* oemName() const override { return "Paradise PVGA1A"; }

private:
    bool unlocked() const { return (pr5_ & pr5UnlockMask) == pr5Unlock; }
    uint32_t banked(uint32_t windowOffset) const { return (pr0a_ & bankMask_) * bankUnitBytes + windowOffset; }

    // PR0A-PR4, the registers PR5 locks.
    static uint8_t Paradise::*lockedRegister(uint8_t index) {
        switch (index) {
            case pr0aBankA: return &Paradise::pr0a_;
            case pr0bBankB: return &Paradise::pr0b_;
            case pr1Memory: return &Paradise::pr1_;
            case pr2: return &Paradise::pr2_;
            case pr3: return &Paradise::pr3_;
            case pr4: return &Paradise::pr4_;
            default: return nullptr;
        }
    }

    uint8_t bankMask_;
    uint8_t pr0a_ = 0, pr0b_ = 0, pr1_ = 0, pr2_ = 0, pr3_ = 0, pr4_ = 0;
    uint8_t pr5_ = 0;  // locked at power-on
};

}  // namespace

std::unique_ptr<Chipset> makeParadise(uint32_t memoryBytes) { return std::make_unique<Paradise>(memoryBytes); }

}  // namespace machine
