// SPDX-License-Identifier: MIT
// The VGA: its register file and DAC on the port bus, the A0000h-BFFFFh
// window over display memory, the beam timing that drives Input Status 1 and
// the retrace event, and the SuperVGA chipset personality behind it all. The
// video BIOS (INT 10h, with the VESA BIOS when the card has one) programs it.
//
// Display memory is one linear array of config.memoryBytes. In the
// 640x480x256 mode pixel (x, y) is byte y*640+x from the start address; in
// text mode the cells are character/attribute byte pairs from the start
// address, 80 x 25 of them shown.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/clock.h"
#include "machine/config.h"
#include "machine/memory.h"
#include "machine/port_bus.h"
#include "machine/vga/chipset.h"
#include "machine/vga/dac.h"
#include "machine/vga/frame.h"
#include "machine/vga/frame_timing.h"
#include "machine/vga/registers.h"

namespace machine {

class Machine;
class VideoBios;
struct ModeRegisters;

struct CursorPosition {
    uint8_t row = 0, column = 0;
    bool operator==(const CursorPosition&) const = default;
};

// Names the picture the monitor shows: while the stamp stays the same, so does
// the picture, so a frame rendered under one stamp can stand for any other
// frame under it.
struct PictureStamp {
    uint64_t changes = 0;   // bumped by whatever may change the picture
    CursorPosition cursor;  // the BIOS's cursor, which text mode draws
    bool operator==(const PictureStamp&) const = default;
};

class Vga : public VideoMemory, public PortDevice {
public:
    Vga(Machine& machine, const VideoConfig& config);
    ~Vga() override;
    Vga(const Vga&) = delete;
    Vga& operator=(const Vga&) = delete;

    // VideoMemory: the CPU's window accesses. Addresses the memory map does
    // not decode read FFh and drop writes.
    uint8_t readVideo(uint32_t linear) override;
    void writeVideo(uint32_t linear, uint8_t value) override;
    // PortDevice: 3C0h-3CFh, 3D4h/3D5h, 3DAh.
    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;
    // Input Status 1 holds its answer to the next edge of the beam's timing.
    Nanoseconds answerStableUntil(uint16_t port) const override;

    // The picture the monitor shows now: 640x480 in graphics modes, 720x400
    // in text mode. Throws std::runtime_error when the VGA font is missing.
    void render(Frame& frame) const;
    // The picture render() would draw now. Any write to display memory, to a
    // VGA register or to the DAC, any video BIOS call, and in text mode each
    // change of the blink or cursor phase, makes a new stamp.
    PictureStamp pictureStamp() const { return PictureStamp{pictureChanges_, cursor()}; }

    // --- Side-effect-free peeks ------------------------------------------
    uint8_t peekSequencer(uint8_t index) const;
    uint8_t peekGraphics(uint8_t index) const;
    uint8_t peekCrtc(uint8_t index) const;
    uint8_t peekAttribute(uint8_t index) const;
    uint8_t peekMiscOutput() const { return registers_.miscOutput; }
    // A port of the chipset's own (3CDh...), FFh when it has none there.
    uint8_t peekChipsetPort(uint16_t port) const { return chipset_->peekPort(port); }
    uint8_t peekInputStatus() const;
    Rgb dacEntry(uint8_t index) const { return dac_.entry(index); }
    uint8_t displayByte(uint32_t address) const { return address < vram_.size() ? vram_[address] : 0xFF; }
    uint32_t displayMemoryBytes() const { return static_cast<uint32_t>(vram_.size()); }
    bool isGraphicsMode() const { return registers_.graphicsMode(); }
    // The BIOS mode last set: 0x03, the chip's 0x2E/0x5D/0x5F, or 0x101 (VESA).
    uint16_t currentMode() const { return currentMode_; }
    // Vertical retraces begun since power-on.
    uint64_t frameCount() const { return frameCount_; }
    const FrameTiming& timing() const { return timing_; }
    // The 80 x 25 cells shown, character and attribute, 4000 bytes.
    void peekTextScreen(uint8_t out[4000]) const;
    // Page 0's cursor as the BIOS keeps it.
    CursorPosition cursor() const;
    const Chipset& chipset() const { return *chipset_; }
    bool hasVesaBios() const { return vesaBios_; }
    // The VESA BIOS's window granularity in KB (see machine::vesaGranularityKb).
    uint16_t vesaGranularityKb() const { return vesaGranularityKb_; }

private:
    friend class VideoBios;

    uint32_t decodeWindow(uint32_t linear, bool& decoded) const;
    void writeCrtc(uint8_t value);
    void writeAttribute(uint8_t value);
    uint8_t inputStatus() const;

    // For the BIOS.
    void loadMode(const ModeRegisters& mode);
    void restartFrame();
    void onRetraceStart(Nanoseconds due);
    std::vector<uint8_t>& displayMemory() { return vram_; }
    Dac& dac() { return dac_; }
    Chipset& chipsetForBios() { return *chipset_; }
    void setCurrentMode(uint16_t mode) { currentMode_ = mode; }
    // The BIOS changes registers, memory and the DAC directly.
    void notePictureChange() { ++pictureChanges_; }

    void renderGraphics(Frame& frame) const;
    void renderText(Frame& frame) const;
    uint32_t colourOf(uint8_t dacIndex) const;
    // Which of the text blinks are in their visible half this frame: bit 0
    // the cursor, bit 1 blinking characters.
    uint8_t textBlinkPhase() const;

    Machine& machine_;
    VideoConfig config_;
    bool vesaBios_;
    uint16_t vesaGranularityKb_;
    std::vector<uint8_t> vram_;
    std::unique_ptr<Chipset> chipset_;
    VgaRegisters registers_;
    Dac dac_;
    FrameTiming timing_;
    Nanoseconds frameStart_ = 0;  // the start of the frame now being scanned
    uint64_t frameCount_ = 0;
    uint64_t pictureChanges_ = 0;
    int retraceSlot_ = -1;
    uint16_t currentMode_ = 0x03;
    std::unique_ptr<VideoBios> bios_;
};

}  // namespace machine
