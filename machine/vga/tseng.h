// SPDX-License-Identifier: MIT
// What the Tseng Labs ET3000 and ET4000 share: the segment select register at
// 3CDh and the KEY that enables the extensions.
//
// KEY: 03h to 3BFh, then A0h to 3D8h, enables; 29h to 3D8h, then 01h to 3BFh,
// disables. Both ports are write-only on the chip and read back FFh.
#pragma once

#include "machine/vga/chipset.h"
#include "machine/vga/ports.h"
#include "machine/vga/registers.h"

namespace machine {

class TsengChipset : public Chipset {
public:
    static constexpr uint8_t keyFirst = 0x03, keySecond = 0xA0;
    static constexpr uint8_t unkeyFirst = 0x29, unkeySecond = 0x01;

    TsengChipset(uint32_t memoryBytes, uint8_t segmentAfterModeSet)
        : Chipset(memoryBytes), segmentSelect_(segmentAfterModeSet), segmentAfterModeSet_(segmentAfterModeSet) {}

    void attachPorts(PortBus& bus) override {
        bus.map(vgaport::tsengSegmentSelect, vgaport::tsengSegmentSelect, this);
        bus.map(vgaport::tsengHerculesCompatibility, vgaport::tsengHerculesCompatibility, this);
        bus.map(vgaport::tsengModeControl, vgaport::tsengModeControl, this);
    }

    uint8_t readPort(uint16_t port) override { return peekPort(port); }
    uint8_t peekPort(uint16_t port) const override {
        return port == vgaport::tsengSegmentSelect ? segmentSelect_ : 0xFF;
    }
    void writePort(uint16_t port, uint8_t value) override {
        switch (port) {
            case vgaport::tsengSegmentSelect: segmentSelect_ = value; break;
            case vgaport::tsengHerculesCompatibility:
                if (value == unkeySecond && modeControl_ == unkeyFirst) keyEnabled_ = false;
                hercules_ = value;
                break;
            case vgaport::tsengModeControl:
                if (value == keySecond && hercules_ == keyFirst) keyEnabled_ = true;
                modeControl_ = value;
                break;
            default: break;
        }
    }

    void resetForModeSet() override {
        Chipset::resetForModeSet();
        segmentSelect_ = segmentAfterModeSet_;
    }

    bool keyEnabled() const { return keyEnabled_; }

protected:
    uint8_t segmentSelect_;

private:
    uint8_t segmentAfterModeSet_;
    uint8_t hercules_ = 0, modeControl_ = 0;
    bool keyEnabled_ = false;
};

}  // namespace machine
