// SPDX-License-Identifier: MIT
// A SuperVGA chipset personality: the extension registers a chip decodes on
// top of the standard VGA, how it maps its banks into the CPU window, and
// what its BIOS does at a mode set. The base class is the plain IBM VGA: no
// extension at all, so every probe of another chip fails on it.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/config.h"
#include "machine/port_bus.h"

namespace machine {

// One bank of display memory: what the 64 KB CPU window at A0000h shows.
constexpr uint32_t bank64K = 0x10000;

class Chipset : public PortDevice {
public:
    explicit Chipset(uint32_t memoryBytes) : memoryBytes_(memoryBytes) {}
    ~Chipset() override = default;

    // --- Extension registers. Each returns true when the chip decodes the
    // index (the standard VGA indices never reach these).
    // A peek gives what a read would, without the read's side effects.
    virtual bool peekSequencer(uint8_t index, uint8_t& value) const;
    virtual bool readSequencer(uint8_t index, uint8_t& value) { return peekSequencer(index, value); }
    virtual bool writeSequencer(uint8_t index, uint8_t value);
    virtual bool peekGraphics(uint8_t index, uint8_t& value) const;
    virtual bool readGraphics(uint8_t index, uint8_t& value) { return peekGraphics(index, value); }
    virtual bool writeGraphics(uint8_t index, uint8_t value);
    virtual bool peekCrtc(uint8_t index, uint8_t& value) const;
    virtual bool readCrtc(uint8_t index, uint8_t& value) { return peekCrtc(index, value); }
    virtual bool writeCrtc(uint8_t index, uint8_t value);

    // Ports of the chip's own beyond the VGA's (the Tseng segment select and
    // KEY). It maps them on the bus itself.
    virtual void attachPorts(PortBus&) {}
    uint8_t readPort(uint16_t) override { return 0xFF; }
    void writePort(uint16_t, uint8_t) override {}
    // The value a port read would give, without its side effects.
    virtual uint8_t peekPort(uint16_t) const { return 0xFF; }

    // --- Banking. The display-memory address a CPU access at `windowOffset`
    // (from the start of the decoded window) reaches, for the GC 06h memory
    // map in force. Reads and writes may be banked apart.
    virtual uint32_t readAddress(uint32_t windowOffset, uint8_t memoryMap) const;
    virtual uint32_t writeAddress(uint32_t windowOffset, uint8_t memoryMap) const;

    // --- The chip's BIOS.
    // The BIOS mode number of its 640x480x256 mode, or 0 when it has none.
    virtual uint8_t nativeGraphicsMode() const { return 0; }
    // What the BIOS leaves in the extension registers after any mode set.
    virtual void resetForModeSet() { vesaWindow_ = 0; }
    // Moves the VESA window A to start at `startBytes` of display memory
    // through the chip's own bank registers (or, on a chip without any, the
    // VESA BIOS's own latch). The start is a multiple of the chip's finest
    // window step (finestWindowStepKb).
    virtual void setVesaWindow(uint32_t startBytes) { vesaWindow_ = startBytes; }
    virtual uint32_t vesaWindow() const { return vesaWindow_; }
    virtual const char* oemName() const { return "IBM VGA compatible"; }

    uint32_t memoryBytes() const { return memoryBytes_; }

protected:
    // The VESA BIOS's window start on a chip with no bank register of its
    // own; only the 64 KB window at A0000h moves.
    uint32_t latchedWindowAddress(uint32_t windowOffset, uint8_t memoryMap) const;

private:
    uint32_t memoryBytes_;
    uint32_t vesaWindow_ = 0;
};

std::unique_ptr<Chipset> makeChipset(VideoCard card, uint32_t memoryBytes);
std::unique_ptr<Chipset> makeParadise(uint32_t memoryBytes);
std::unique_ptr<Chipset> makeTrident(uint32_t memoryBytes);
std::unique_ptr<Chipset> makeEt3000(uint32_t memoryBytes);
std::unique_ptr<Chipset> makeEt4000(uint32_t memoryBytes);

}  // namespace machine
