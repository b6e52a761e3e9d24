// SPDX-License-Identifier: MIT
#include "machine/vga/video_bios.h"

#include "machine/bios_data_area.h"
#include "machine/machine.h"
#include "machine/vga/bios_palettes.h"
#include "machine/vga/mode_tables.h"
#include "machine/vga/vga.h"

namespace machine {
namespace {

// Serves INT 10h by dispatching on AH and working directly on the adapter's registers, display
// memory and DAC instead of going through the ports. The BIOS data area holds the state that calls
// share: the text routines read the cursor from there, and setCursorPosition() writes it back and
// mirrors the active page's position into the CRTC. A mode set loads registers and palette,
// optionally clears memory, rebuilds the data area and finally restarts the frame. As direct
// changes bypass the port write counting, the interrupt handler and powerOn() report the picture
// change themselves.
constexpr uint8_t textMode = 0x03;
constexpr uint8_t noClearBit = 0x80;  // AL bit 7 of AH=00h
constexpr uint8_t textColumns = 80;
constexpr uint8_t textRows = 25;
// A page takes 4096 bytes, although its 80 x 25 cells fill only 4000.
constexpr uint16_t textPageBytes = 0x1000;
constexpr uint32_t textMemoryBytes = 0x8000;  // B8000h-BFFFFh
constexpr uint16_t blankCell = 0x0720;        // space, light grey on black
constexpr uint8_t defaultAttribute = 0x07;
constexpr uint8_t characterHeight = 16;
constexpr uint16_t crtcColourBase = 0x3D4;
constexpr uint8_t modeControlText = 0x29, modeControlGraphics = 0x09;  // 0040:0065 (CGA 3D8h image)
constexpr uint8_t paletteText = 0x30;
constexpr uint8_t egaMiscellaneous = 0x60;  // 0040:0087; bit 7 = memory kept at the last mode set
constexpr uint8_t vgaFlags = 0x11;          // 0040:0089: VGA active, 400-line text
constexpr uint32_t bdaModeControl = bda::base + 0x65;
constexpr uint32_t bdaPalette = bda::base + 0x66;
constexpr uint32_t bdaEgaMiscellaneous = bda::base + 0x87;
constexpr uint32_t bdaVgaFlags = bda::base + 0x89;
constexpr uint8_t displayCombinationVgaColour = 0x08;

// 307200 bytes, so a card with 256 KB cannot hold the screen and one with 512 KB can.
constexpr uint32_t graphicsScreenBytes = 640 * 480;

// What a mode set costs on a real card: the ROM's register programming, and
// the memory clear at the card's write speed (REP STOSW through a 16-bit
// bus, about 40 MB/s on a fast card).
constexpr Nanoseconds modeSetProgrammingNs = 400 * nsPerMicrosecond;
constexpr Nanoseconds clearNsPerByte = 25;

// The prompt DOS left on the screen when it started the program.
constexpr char startPrompt[] = "C:\\BBS>LOADER";

uint8_t high(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t low(uint16_t v) { return static_cast<uint8_t>(v); }
void setHigh(uint16_t& v, uint8_t b) { v = static_cast<uint16_t>((v & 0x00FF) | (b << 8)); }
void setLow(uint16_t& v, uint8_t b) { v = static_cast<uint16_t>((v & 0xFF00) | b); }

// The VGA BIOS emulates the CGA's 8-line cursor shapes in its 16-line cell:
// lines 4-7 of the CGA cell become lines 11-14.
uint8_t emulatedCursorLine(uint8_t line) { return line >= 4 && line < 8 ? static_cast<uint8_t>(line + 7) : line; }

}  // namespace

// The handler captures this object, which must therefore stay in place as long as INT 10h can be
// raised. The change is noted after every call, including pure queries, so that no service has to
// remember it.
VideoBios::VideoBios(Machine& machine, Vga& vga) : machine_(machine), vga_(vga) {
    machine_.installBiosHandler(0x10, [this](platform::Registers& r) {
        service(r);
        vga_.notePictureChange();
    });
    writeRom();
}

// Requires a fully set up Vga, since it runs a complete mode set and then prints through
// teletype().
void VideoBios::powerOn() {
    // POST's time went by before the clock started.
    chargeTime_ = false;
    setMode(DisplayMode::text80x25, true, textMode, textMode);
    chargeTime_ = true;
    for (size_t i = 0; startPrompt[i] != 0; ++i) teletype(static_cast<uint8_t>(startPrompt[i]));
    teletype('\r');
    teletype('\n');
    // These calls did not come through the interrupt handler, which would otherwise have noted the
    // change.
    vga_.notePictureChange();
}

// Results go back in the caller's registers. A function that is not handled leaves them all
// unchanged.
void VideoBios::service(platform::Registers& r) {
    Memory& mem = machine_.memory();
    switch (high(r.ax)) {
        case 0x00: setModeByNumber(low(r.ax)); break;
        case 0x01: setCursorShape(high(r.cx), low(r.cx)); break;
        case 0x02: setCursorPosition(high(r.bx), high(r.dx), low(r.dx)); break;
        case 0x03: {
            // The data area has cursor words for eight pages; the mask keeps the address within
            // them.
            uint8_t page = high(r.bx) & 7;
            r.dx = mem.read16(bda::cursorPositions + 2u * page);
            r.cx = mem.read16(bda::cursorShape);
            break;
        }
        case 0x08: {
            if (vga_.isGraphicsMode()) break;
            CursorPosition c = vga_.cursor();
            uint32_t at = cellAddress(c.row, c.column);
            // The character goes to AL and the attribute to AH. In a graphics mode AX stays as it
            // was.
            r.ax = static_cast<uint16_t>(vga_.vram_[at] | vga_.vram_[at + 1] << 8);
            break;
        }
        case 0x09: writeCells(low(r.ax), low(r.bx), r.cx, false); break;
        // The attribute of 0 is a filler: the last argument makes writeCells() leave the attribute
        // bytes alone.
        case 0x0A: writeCells(low(r.ax), 0, r.cx, true); break;
        case 0x0E: teletype(low(r.ax)); break;
        case 0x0F:
            // AH gets the columns, AL the mode with bit 7 telling whether the last mode set kept
            // memory. After a request for 83h, AX is 5083h.
            r.ax = static_cast<uint16_t>(mem.read8(bda::screenColumns) << 8 |
                                         (mem.read8(bda::videoMode) | (mem.read8(bdaEgaMiscellaneous) & noClearBit)));
            setHigh(r.bx, mem.read8(bda::activePage));
            break;
        case 0x10: {
            Dac& dac = vga_.dac();
            // Computed for every subfunction, but only the block transfers 12h and 17h use it.
            uint32_t table = linearAddress(r.es, r.dx);
            switch (low(r.ax)) {
                case 0x00:  // one attribute palette register
                    if (low(r.bx) < attributeCount) vga_.registers_.attribute[low(r.bx)] = high(r.bx);
                    break;
                case 0x03: {  // blink (BL=1) or background intensity (BL=0)
                    uint8_t& mode = vga_.registers_.attribute[attr::modeControl];
                    mode = static_cast<uint8_t>(low(r.bx) ? (mode | attr::blinkEnable) : (mode & ~attr::blinkEnable));
                    break;
                }
                // Red comes from DH, green from CH and blue from CL.
                case 0x10: dac.setEntry(low(r.bx), Rgb{high(r.dx), high(r.cx), low(r.cx)}); break;
                case 0x12:
                    // Stops at the last DAC entry instead of wrapping: BX=F0h with CX=20h sets the
                    // 16 entries F0h to FFh.
                    for (uint32_t i = 0; i < r.cx && r.bx + i < 256; ++i) {
                        dac.setEntry(
                            static_cast<uint8_t>(r.bx + i),
                            Rgb{mem.read8(table + 3 * i), mem.read8(table + 3 * i + 1), mem.read8(table + 3 * i + 2)});
                    }
                    // Charges the time of three port accesses for each entry, because setting
                    // entries directly takes no emulated time.
                    machine_.spend(static_cast<Nanoseconds>(r.cx) * 3 * machine_.cpu().portAccessNs);
                    break;
                case 0x15: {
                    Rgb c = dac.entry(low(r.bx));
                    setHigh(r.dx, c.red);
                    r.cx = static_cast<uint16_t>(c.green << 8 | c.blue);
                    break;
                }
                case 0x17:
                    for (uint32_t i = 0; i < r.cx && r.bx + i < 256; ++i) {
                        Rgb c = dac.entry(static_cast<uint8_t>(r.bx + i));
                        mem.write8(table + 3 * i, c.red);
                        mem.write8(table + 3 * i + 1, c.green);
                        mem.write8(table + 3 * i + 2, c.blue);
                    }
                    machine_.spend(static_cast<Nanoseconds>(r.cx) * 3 * machine_.cpu().portAccessNs);
                    break;
                default: break;
            }
            break;
        }
        case 0x1A:
            if (low(r.ax) == 0x00) {
                // AL=1Ah tells the caller that the function exists. BL then holds the active
                // display, and BH is 0 for no second one.
                setLow(r.ax, 0x1A);
                r.bx = displayCombinationVgaColour;
            }
            break;
        case 0x4F:
            // Without a VESA BIOS the registers come back untouched, so a program probing for it
            // does not get AL=4Fh as confirmation.
            if (vga_.hasVesaBios()) vesa(r);
            break;
        default: break;
    }
}

bool VideoBios::graphicsModeFits() const { return vga_.displayMemoryBytes() >= graphicsScreenBytes; }

// Bit 7 of the request is split off as "keep memory" before the number is compared: AEh asks for
// mode 2Eh without a clear.
void VideoBios::setModeByNumber(uint8_t al) {
    bool clear = (al & noClearBit) == 0;
    uint8_t mode = al & static_cast<uint8_t>(~noClearBit);
    if (mode == textMode) {
        setMode(DisplayMode::text80x25, clear, textMode, textMode);
        return;
    }
    uint8_t native = vga_.chipsetForBios().nativeGraphicsMode();
    // A native mode of 0 stands for none, so a request for mode 0 must not match it.
    if (native != 0 && mode == native && graphicsModeFits()) {
        setMode(DisplayMode::graphics640x480x256, clear, native, native);
    }
    // Any other mode: this BIOS does not have it and leaves the display alone.
}

// The two numbers serve different readers: biosMode is the byte stored in the data area,
// modeNumber the wider value that currentMode() reports.
void VideoBios::setMode(DisplayMode mode, bool clear, uint8_t biosMode, uint16_t modeNumber) {
    bool text = mode == DisplayMode::text80x25;
    Chipset& chip = vga_.chipsetForBios();
    chip.resetForModeSet();
    vga_.loadMode(text ? textMode80x25 : graphicsMode640x480x256);
    Dac& dac = vga_.dac();
    // A mask left by the previous program would alter the colour indexes before the palette
    // lookup.
    dac.setPixelMask(0xFF);
    if (text) {
        loadTextPalette(dac);
    } else {
        loadDefault256Palette(dac);
    }

    std::vector<uint8_t>& vram = vga_.displayMemory();
    Nanoseconds cost = modeSetProgrammingNs;
    if (clear) {
        if (text) {
            // Limits the clear to the memory installed. The loop's i + 1 test keeps the attribute
            // byte inside the limit too.
            uint32_t end = textMemoryBytes < vram.size() ? textMemoryBytes : static_cast<uint32_t>(vram.size());
            for (uint32_t i = 0; i + 1 < end; i += 2) {
                vram[i] = low(blankCell);
                vram[i + 1] = high(blankCell);
            }
            // A full 32768-byte text clear adds 819200 ns.
            cost += end * clearNsPerByte;
        } else {
            // Graphics mode clears all display memory, not just the visible screen, and the cost
            // grows with the card's size.
            std::fill(vram.begin(), vram.end(), 0);
            cost += vram.size() * clearNsPerByte;
        }
    }
    vga_.setCurrentMode(modeNumber);

    Memory& mem = machine_.memory();
    mem.write8(bda::videoMode, biosMode);
    mem.write16(bda::screenColumns, textColumns);
    mem.write16(bda::videoPageSize, text ? textPageBytes : 0);
    mem.write16(bda::videoPageStart, 0);
    for (uint32_t page = 0; page < 8; ++page) mem.write16(bda::cursorPositions + 2 * page, 0);
    mem.write8(bda::activePage, 0);
    mem.write16(bda::crtcBase, crtcColourBase);
    mem.write8(bdaModeControl, text ? modeControlText : modeControlGraphics);
    mem.write8(bdaPalette, text ? paletteText : 0);
    // The last row's number: 24 in text mode, and 480 / 16 - 1 = 29 in graphics mode.
    mem.write8(bda::screenRowsMinus1, text ? textRows - 1 : 480 / characterHeight - 1);
    mem.write16(bda::charHeight, characterHeight);
    // Bit 7 is what AH=0Fh later merges into the mode number.
    mem.write8(bdaEgaMiscellaneous, static_cast<uint8_t>(egaMiscellaneous | (clear ? 0 : noClearBit)));
    mem.write8(bdaVgaFlags, vgaFlags);
    setCursorShape(6, 7);
    // The active page must already be 0 in the data area, or this would store the position without
    // updating the CRTC. Both cursor calls also have to follow loadMode(), which overwrites the
    // cursor registers.
    setCursorPosition(0, 0, 0);

    if (chargeTime_) machine_.spend(cost);
    // Comes after the time is spent, so the first frame of the new mode starts when the mode set
    // finishes.
    vga_.restartFrame();
}

void VideoBios::setCursorShape(uint8_t start, uint8_t end) {
    machine_.memory().write16(bda::cursorShape, static_cast<uint16_t>(start << 8 | end));
    uint8_t disabled = start & crtc::cursorDisabled;
    vga_.registers_.crtc[crtc::cursorStart] = static_cast<uint8_t>(disabled | emulatedCursorLine(start & 0x1F));
    vga_.registers_.crtc[crtc::cursorEnd] = emulatedCursorLine(end & 0x1F);
}

void VideoBios::setCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    page &= 7;
    Memory& mem = machine_.memory();
    mem.write16(bda::cursorPositions + 2u * page, static_cast<uint16_t>(row << 8 | column));
    // A page that is not shown only has its position remembered; the hardware cursor stays where
    // it is.
    if (page != mem.read8(bda::activePage)) return;
    // The CRTC counts cells, not bytes, hence half the page size. Row 2, column 5 of page 0 is
    // 165, written as 00h and A5h.
    uint16_t location = static_cast<uint16_t>(page * textPageBytes / 2 + row * textColumns + column);
    vga_.registers_.crtc[crtc::cursorLocationHigh] = high(location);
    vga_.registers_.crtc[crtc::cursorLocationLow] = low(location);
}

// Returns a byte offset from the start of display memory, not from the CRTC's start address. Row
// 2, column 5 gives 330.
uint32_t VideoBios::cellAddress(uint8_t row, uint8_t column) const {
    return (static_cast<uint32_t>(row) * textColumns + column) * 2;
}

// Repeats one character from the cursor onward without moving the cursor. Runs continue onto the
// next row and end at the bottom of the screen: from row 24, column 78, a count of 10 writes two
// cells.
void VideoBios::writeCells(uint8_t character, uint8_t attribute, uint16_t count, bool keepAttribute) {
    if (vga_.isGraphicsMode()) return;
    CursorPosition c = vga_.cursor();
    uint32_t at = cellAddress(c.row, c.column);
    uint32_t end = cellAddress(textRows, 0);
    for (uint16_t i = 0; i < count && at < end; ++i, at += 2) {
        vga_.vram_[at] = character;
        if (!keepAttribute) vga_.vram_[at + 1] = attribute;
    }
}

void VideoBios::scrollUp() {
    std::vector<uint8_t>& vram = vga_.displayMemory();
    uint32_t rowBytes = textColumns * 2;
    uint32_t screenBytes = rowBytes * textRows;
    // Source and destination overlap, so the copy must run upwards: each byte is read before the
    // row above it is overwritten.
    for (uint32_t i = 0; i + rowBytes < screenBytes; ++i) vram[i] = vram[i + rowBytes];
    // The freed last row starts at byte 3840 and gets spaces with the default attribute, whatever
    // colours were there before.
    for (uint32_t i = screenBytes - rowBytes; i < screenBytes; i += 2) {
        vram[i] = ' ';
        vram[i + 1] = defaultAttribute;
    }
}

// Works on a local copy of the cursor, settles wrapping and scrolling, then stores the position
// once at the end.
void VideoBios::teletype(uint8_t character) {
    if (vga_.isGraphicsMode()) return;
    CursorPosition c = vga_.cursor();
    uint8_t row = c.row, column = c.column;
    switch (character) {
        case '\r': column = 0; break;
        case '\n': ++row; break;
        case '\b':
            // Moves back without erasing and stops at column 0 rather than going up a row.
            if (column > 0) --column;
            break;
        case 0x07: break;  // the bell: nothing to draw
        default:
            // Only the character byte is written, so the cell keeps its colours.
            vga_.vram_[cellAddress(row, column)] = character;
            if (++column == textColumns) {
                column = 0;
                ++row;
            }
            break;
    }
    // A call adds at most one row, so from a row on the screen the test for equality is enough.
    // The text moves up by one and the cursor stays on row 24.
    if (row == textRows) {
        scrollUp();
        row = textRows - 1;
    }
    setCursorPosition(0, row, column);
}

}  // namespace machine
