// SPDX-License-Identifier: MIT
// The video BIOS: INT 10h, and the VESA BIOS Extension (AH=4Fh) when the card
// carries one. It programs the VGA the way a card's ROM does: register
// tables, palettes, clearing display memory, and the BIOS data area fields
// at 0040:0049-0040:0089.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace machine {

class Machine;
class Vga;

class VideoBios {
public:
    VideoBios(Machine& machine, Vga& vga);
    // The state after POST and DOS: text mode 3 with the command that started
    // the program on the top line and the cursor on the line below.
    void powerOn();

    static constexpr uint16_t vesaMode640x480x256 = 0x0101;
    static constexpr uint16_t vesaSuccess = 0x004F;
    static constexpr uint16_t vesaFailure = 0x014F;

private:
    void service(platform::Registers& r);
    void vesa(platform::Registers& r);

    enum class DisplayMode { text80x25, graphics640x480x256 };
    // The whole mode set. `biosMode` goes to 0040:0049, `modeNumber` is what
    // Vga::currentMode reports.
    void setMode(DisplayMode mode, bool clear, uint8_t biosMode, uint16_t modeNumber);
    void setModeByNumber(uint8_t al);
    bool graphicsModeFits() const;

    void setCursorShape(uint8_t start, uint8_t end);
    void setCursorPosition(uint8_t page, uint8_t row, uint8_t column);
    void teletype(uint8_t character);
    void writeCells(uint8_t character, uint8_t attribute, uint16_t count, bool keepAttribute);
    void scrollUp();
    uint32_t cellAddress(uint8_t row, uint8_t column) const;

    void vesaControllerInfo(platform::Registers& r);
    void vesaModeInfo(platform::Registers& r);
    void writeRom();

    Machine& machine_;
    Vga& vga_;
    platform::FarPtr oemString_{};
    platform::FarPtr modeList_{};
    platform::FarPtr windowFunction_{};
    bool chargeTime_ = true;
};

}  // namespace machine
