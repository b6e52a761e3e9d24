// SPDX-License-Identifier: MIT
// Tseng Labs ET4000AX.
//
// 3CDh, segment select:
//   7   6   5   4   3   2   1   0
//  [ read segment ][ write segment]   64 KB segments each
//
// CRTC 33h, extended start address (always accessible, KEY or not):
//   7   6   5   4   3   2   1   0
//   -   -   -   -  [cursor][start]    bits 16-17 of each address
// Only bits 3-0 are stored; the others read 0.
// CRTC 36h and 37h (video system configuration) need the KEY; locked they
// drop writes and read 00h.
#include "machine/vga/tseng.h"

namespace machine {
namespace {

constexpr uint8_t segmentMask = 0x0F;
constexpr uint8_t readSegmentShift = 4;
constexpr uint8_t extendedStart = 0x33;
constexpr uint8_t extendedStartMask = 0x0F;
constexpr uint8_t systemConfig1 = 0x36;
constexpr uint8_t systemConfig2 = 0x37;
constexpr uint8_t segmentAfterModeSet = 0x00;

class Et4000 : public TsengChipset {
public:
    explicit Et4000(uint32_t memoryBytes) : TsengChipset(memoryBytes, segmentAfterModeSet) {
        // CRTC 37h bits 1-0: memory width/size straps, 11 = 1 MB on a 32-bit bus.
        config2_ = memoryBytes >= 1024 * 1024 ? 0x0B : memoryBytes >= 512 * 1024 ? 0x0A : 0x09;
    }

    bool peekCrtc(uint8_t index, uint8_t& value) const override {
        switch (index) {
            case extendedStart: value = extendedStart_; return true;
            case systemConfig1: value = keyEnabled() ? config1_ : 0x00; return true;
            case systemConfig2: value = keyEnabled() ? config2_ : 0x00; return true;
            default: return false;
        }
    }
    bool writeCrtc(uint8_t index, uint8_t value) override {
        switch (index) {
            case extendedStart: extendedStart_ = value & extendedStartMask; return true;
            case systemConfig1:
                if (keyEnabled()) config1_ = value;
                return true;
            case systemConfig2:
                if (keyEnabled()) config2_ = value;
                return true;
            default: return false;
        }
    }

    uint32_t readAddress(uint32_t windowOffset, uint8_t memoryMap) const override {
        return banked((segmentSelect_ >> readSegmentShift) & segmentMask, windowOffset, memoryMap);
    }
    uint32_t writeAddress(uint32_t windowOffset, uint8_t memoryMap) const override {
        return banked(segmentSelect_ & segmentMask, windowOffset, memoryMap);
    }

    uint8_t nativeGraphicsMode() const override { return 0x2E; }
    void resetForModeSet() override {
        TsengChipset::resetForModeSet();
        extendedStart_ = 0;
    }
    void setVesaWindow(uint32_t startBytes) override {
        auto b = static_cast<uint8_t>((startBytes / bank64K) & segmentMask);
        segmentSelect_ = static_cast<uint8_t>(b << readSegmentShift | b);
    }
    uint32_t vesaWindow() const override { return (segmentSelect_ & segmentMask) * bank64K; }
    const char* oemName() const override { return "Tseng Labs ET4000"; }

private:
    static uint32_t banked(uint32_t segment, uint32_t windowOffset, uint8_t memoryMap) {
        return memoryMap == gc::mapA0000x64K ? segment * bank64K + windowOffset : windowOffset;
    }

    uint8_t extendedStart_ = 0;
    uint8_t config1_ = 0, config2_ = 0;
};

}  // namespace

std::unique_ptr<Chipset> makeEt4000(uint32_t memoryBytes) { return std::make_unique<Et4000>(memoryBytes); }

}  // namespace machine
