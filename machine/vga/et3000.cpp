// SPDX-License-Identifier: MIT
// Tseng Labs ET3000.
//
// 3CDh, segment select (all 8 bits read back):
//   7   6    5   4   3    2   1   0
//  [size ]  [read seg.]  [write seg.]
//  size: 00 128 KB segments, 01 64 KB segments, 10 1 MB linear
// The chip has no CRTC 33h: the index reads 00h, so an ET4000 probe fails.
// With the KEY enabled SEQ 06h/07h are storage; locked they read FFh.
#include "machine/vga/tseng.h"

namespace machine {
namespace {

constexpr uint8_t writeSegmentMask = 0x07;
constexpr uint8_t readSegmentShift = 3;
constexpr uint8_t sizeShift = 6;
constexpr uint8_t size128K = 0, size64K = 1;
constexpr uint8_t firstKeyedSequencer = 0x06, lastKeyedSequencer = 0x07;
constexpr uint8_t segmentAfterModeSet = 0x40;  // 64 KB segments, both at 0

class Et3000 : public TsengChipset {
public:
    explicit Et3000(uint32_t memoryBytes) : TsengChipset(memoryBytes, segmentAfterModeSet) {}

    bool peekSequencer(uint8_t index, uint8_t& value) const override {
        if (index < firstKeyedSequencer || index > lastKeyedSequencer) return false;
        value = keyEnabled() ? keyed_[index - firstKeyedSequencer] : 0xFF;
        return true;
    }
    bool writeSequencer(uint8_t index, uint8_t value) override {
        if (index < firstKeyedSequencer || index > lastKeyedSequencer) return false;
        if (keyEnabled()) keyed_[index - firstKeyedSequencer] = value;
        return true;
    }

    uint32_t readAddress(uint32_t windowOffset, uint8_t memoryMap) const override {
        return banked((segmentSelect_ >> readSegmentShift) & writeSegmentMask, windowOffset, memoryMap);
    }
    uint32_t writeAddress(uint32_t windowOffset, uint8_t memoryMap) const override {
        return banked(segmentSelect_ & writeSegmentMask, windowOffset, memoryMap);
    }

    uint8_t nativeGraphicsMode() const override { return 0x2E; }
    void setVesaWindow(uint32_t startBytes) override {
        auto b = static_cast<uint8_t>((startBytes / bank64K) & writeSegmentMask);
        segmentSelect_ = static_cast<uint8_t>(size64K << sizeShift | b << readSegmentShift | b);
    }
    uint32_t vesaWindow() const override { return (segmentSelect_ & writeSegmentMask) * bank64K; }
    const char* oemName() const override { return "Tseng Labs ET3000"; }

private:
    uint32_t banked(uint32_t segment, uint32_t windowOffset, uint8_t memoryMap) const {
        uint8_t size = segmentSelect_ >> sizeShift;
        if (memoryMap == gc::mapA0000x64K && size == size64K) return segment * bank64K + windowOffset;
        if (memoryMap == gc::mapA0000x128K && size == size128K) return segment * 2 * bank64K + windowOffset;
        return windowOffset;
    }

    uint8_t keyed_[lastKeyedSequencer - firstKeyedSequencer + 1] = {};
};

}  // namespace

std::unique_ptr<Chipset> makeEt3000(uint32_t memoryBytes) { return std::make_unique<Et3000>(memoryBytes); }

}  // namespace machine
