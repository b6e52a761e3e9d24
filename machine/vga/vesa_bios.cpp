// SPDX-License-Identifier: MIT
// The VESA BIOS Extension 1.2 (INT 10h AH=4Fh) with one mode, 0101h
// 640x480x256, and one 64 KB window A at A0000h. The window's position counts
// in units of its granularity, 64 KB unless the machine was given a finer one
// (4, 8, 16 or 32 KB, as many real cards' BIOSes report); a position in
// 4F05h is that many units from the start of display memory. It moves the
// window through the chip's own bank registers.
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "machine/vga/video_bios.h"

namespace machine {
namespace {

constexpr uint16_t vbeVersion = 0x0102;
constexpr uint32_t infoBlockBytes = 256;
constexpr uint32_t modeInfoBytes = 256;
constexpr uint16_t windowKb = 64;
constexpr uint32_t bytesPerKb = 1024;
constexpr uint16_t windowSegment = 0xA000;
constexpr uint16_t dontClearBit = 0x8000;
constexpr uint16_t modeNumberMask = 0x3FFF;  // without "don't clear" and "linear frame buffer"
constexpr uint8_t vesaBiosModeByte =
    0x69;  // 0040:0049 after mode 0101h on a card with no mode of its own (as S3 BIOSes)

// Mode attributes: supported, extended information, colour, graphics.
constexpr uint16_t modeAttributes = 0x001B;
// Window A: exists, readable, writable.
constexpr uint8_t windowAttributes = 0x07;
constexpr uint8_t memoryModelPackedPixel = 4;

// Where the BIOS keeps what its tables point at, in the system ROM segment.
constexpr uint16_t romSegment = 0xF000;
constexpr uint16_t romOemString = 0xE000;
constexpr uint16_t romModeList = 0xE040;

uint8_t high(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t low(uint16_t v) { return static_cast<uint8_t>(v); }

void put16(Memory& mem, uint32_t at, uint16_t v) { mem.write16(at, v); }
void putFar(Memory& mem, uint32_t at, platform::FarPtr p) {
    mem.write16(at, p.offset);
    mem.write16(at + 2, p.segment);
}

}  // namespace

void VideoBios::writeRom() {
    uint8_t* rom = machine_.memory().raw();
    uint32_t oem = linearAddress(romSegment, romOemString);
    const char* name = vga_.chipsetForBios().oemName();
    size_t i = 0;
    for (; name[i] != 0 && i < 0x3F; ++i) rom[oem + i] = static_cast<uint8_t>(name[i]);
    rom[oem + i] = 0;
    uint32_t list = linearAddress(romSegment, romModeList);
    rom[list] = low(vesaMode640x480x256);
    rom[list + 1] = high(vesaMode640x480x256);
    rom[list + 2] = 0xFF;
    rom[list + 3] = 0xFF;
    oemString_ = platform::FarPtr{romOemString, romSegment};
    modeList_ = platform::FarPtr{romModeList, romSegment};
    if (vga_.hasVesaBios()) {
        // The window function of the mode information: 4F05h by far call.
        windowFunction_ = machine_.addBiosRoutine([this](platform::Registers& r) {
            r.ax = 0x4F05;
            vesa(r);
        });
    }
}

void VideoBios::vesa(platform::Registers& r) {
    switch (low(r.ax)) {
        case 0x00: vesaControllerInfo(r); return;
        case 0x01: vesaModeInfo(r); return;
        case 0x02: {
            if ((r.bx & modeNumberMask) != vesaMode640x480x256 || !graphicsModeFits()) {
                r.ax = vesaFailure;
                return;
            }
            uint8_t native = vga_.chipsetForBios().nativeGraphicsMode();
            setMode(DisplayMode::graphics640x480x256, (r.bx & dontClearBit) == 0,
                    native != 0 ? native : vesaBiosModeByte, vesaMode640x480x256);
            r.ax = vesaSuccess;
            return;
        }
        case 0x03:
            r.bx = vga_.currentMode();
            r.ax = vesaSuccess;
            return;
        case 0x05: {
            // BL = window: only A exists. BH = 0 sets, 1 reads back.
            if (low(r.bx) != 0) {
                r.ax = vesaFailure;
                return;
            }
            Chipset& chip = vga_.chipsetForBios();
            const uint32_t unitBytes = uint32_t{vga_.vesaGranularityKb()} * bytesPerKb;
            if (high(r.bx) == 0x00) {
                const uint32_t start = uint32_t{r.dx} * unitBytes;
                if (start >= vga_.displayMemoryBytes()) {
                    r.ax = vesaFailure;
                    return;
                }
                chip.setVesaWindow(start);
                r.ax = vesaSuccess;
            } else if (high(r.bx) == 0x01) {
                r.dx = static_cast<uint16_t>(chip.vesaWindow() / unitBytes);
                r.ax = vesaSuccess;
            } else {
                r.ax = vesaFailure;
            }
            return;
        }
        default: r.ax = vesaFailure; return;
    }
}

void VideoBios::vesaControllerInfo(platform::Registers& r) {
    Memory& mem = machine_.memory();
    uint32_t at = linearAddress(r.es, r.di);
    for (uint32_t i = 0; i < infoBlockBytes; ++i) mem.write8(at + i, 0);
    const char signature[4] = {'V', 'E', 'S', 'A'};
    for (uint32_t i = 0; i < 4; ++i) mem.write8(at + i, static_cast<uint8_t>(signature[i]));
    put16(mem, at + 0x04, vbeVersion);
    putFar(mem, at + 0x06, oemString_);
    // 0Ah capabilities: 0, a fixed 6-bit DAC.
    putFar(mem, at + 0x0E, modeList_);
    put16(mem, at + 0x12, static_cast<uint16_t>(vga_.displayMemoryBytes() / bank64K));
    r.ax = vesaSuccess;
}

void VideoBios::vesaModeInfo(platform::Registers& r) {
    if ((r.cx & modeNumberMask) != vesaMode640x480x256) {
        r.ax = vesaFailure;
        return;
    }
    Memory& mem = machine_.memory();
    uint32_t at = linearAddress(r.es, r.di);
    for (uint32_t i = 0; i < modeInfoBytes; ++i) mem.write8(at + i, 0);
    uint32_t screenBytes = 640u * 480u;
    uint32_t pageBytes = (screenBytes + bank64K - 1) / bank64K * bank64K;
    uint32_t pages = vga_.displayMemoryBytes() / pageBytes;
    put16(mem, at + 0x00, graphicsModeFits() ? modeAttributes : static_cast<uint16_t>(modeAttributes & ~1u));
    mem.write8(at + 0x02, windowAttributes);
    mem.write8(at + 0x03, 0);
    put16(mem, at + 0x04, vga_.vesaGranularityKb());
    put16(mem, at + 0x06, windowKb);  // size
    put16(mem, at + 0x08, windowSegment);
    put16(mem, at + 0x0A, 0);
    putFar(mem, at + 0x0C, windowFunction_);
    put16(mem, at + 0x10, 640);  // bytes per scan line
    put16(mem, at + 0x12, 640);
    put16(mem, at + 0x14, 480);
    mem.write8(at + 0x16, 8);  // character cell
    mem.write8(at + 0x17, 16);
    mem.write8(at + 0x18, 1);  // planes
    mem.write8(at + 0x19, 8);  // bits per pixel
    mem.write8(at + 0x1A, 1);  // banks
    mem.write8(at + 0x1B, memoryModelPackedPixel);
    mem.write8(at + 0x1C, 0);                                                // bank size
    mem.write8(at + 0x1D, static_cast<uint8_t>(pages > 0 ? pages - 1 : 0));  // image pages beyond the first
    mem.write8(at + 0x1E, 1);                                                // reserved, 1 in VBE 1.2
    r.ax = vesaSuccess;
}

}  // namespace machine
