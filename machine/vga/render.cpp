// SPDX-License-Identifier: MIT
// What the monitor shows: the attribute controller and DAC applied to display
// memory, one frame at a time.
#include "machine/vga/font.h"
#include "machine/vga/vga.h"

namespace machine {
namespace {

// Vga::render picks the graphics or text path from the registers. Both paths size the caller's
// frame first, resolve their colours through colourOf once per call, and then walk display memory
// from the CRTC start address, wrapping at its end. The methods are const: the blink state is
// worked out from frameCount_ and nothing is stored between calls.
constexpr int graphicsWidth = 640, graphicsHeight = 480;
constexpr int textColumns = 80, textRows = 25;
constexpr int textWidth = textColumns * glyphWidth, textHeight = textRows * glyphHeight;
// The VGA divides the vertical sync: the cursor blinks every 16 frames, blinking
// characters every 32.
constexpr uint64_t cursorBlinkFrames = 16;
constexpr uint64_t characterBlinkFrames = 32;
constexpr uint8_t lineGraphicsFirst = 0xC0, lineGraphicsLast = 0xDF;
constexpr uint8_t doublewordMode = 0x40;  // CRTC 14h bit 6
constexpr uint8_t crtcUnderlineLocation = 0x14;
constexpr uint8_t cursorLineMask = 0x1F;

// Repeats the top two bits at the bottom so that the six-bit range fills the eight-bit one: 3Fh
// gives FFh, 20h gives 82h, 0 stays 0.
uint8_t eightBits(uint8_t six) { return static_cast<uint8_t>((six << 2) | (six >> 4)); }

// Old pixels survive when the size is unchanged, so a caller must write every pixel afterwards.
void resize(Frame& frame, int width, int height) {
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<size_t>(width) * height);
}

}  // namespace

uint32_t Vga::colourOf(uint8_t dacIndex) const {
    const Rgb& c = dac_.entry(dacIndex & dac_.pixelMask());
    return static_cast<uint32_t>(eightBits(c.red)) << 16 | static_cast<uint32_t>(eightBits(c.green)) << 8 |
           eightBits(c.blue);
}

// Bit 0 is the cursor, bit 1 the blinking characters, each shown for the first half of its period:
// frame 8 gives 2, frame 16 gives 1, frame 24 gives 0.
uint8_t Vga::textBlinkPhase() const {
    bool cursorOn = (frameCount_ % cursorBlinkFrames) < cursorBlinkFrames / 2;
    bool charactersOn = (frameCount_ % characterBlinkFrames) < characterBlinkFrames / 2;
    return static_cast<uint8_t>((cursorOn ? 1 : 0) | (charactersOn ? 2 : 0));
}

void Vga::render(Frame& frame) const {
    bool blanked = (registers_.sequencer[seq::clockingMode] & seq::clockingScreenOff) != 0 ||
                   (registers_.attributeIndex & attr::paletteAddressSource) == 0;
    if (isGraphicsMode()) {
        renderGraphics(frame);
    } else {
        renderText(frame);
    }
    // Blanking comes after drawing, so a blanked frame still has the size of its mode.
    if (blanked) std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
}

void Vga::renderGraphics(Frame& frame) const {
    resize(frame, graphicsWidth, graphicsHeight);
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = colourOf(static_cast<uint8_t>(i));
    uint32_t start = registers_.startAddress();
    // In doubleword mode the start address counts four-byte units: 4000h starts at byte 65536.
    if (registers_.crtc[crtcUnderlineLocation] & doublewordMode) start *= 4;
    const size_t size = vram_.size();
    const size_t count = static_cast<size_t>(graphicsWidth) * graphicsHeight;
    uint32_t* out = frame.pixels.data();
    if (start + count <= size) {
        const uint8_t* in = vram_.data() + start;
        for (size_t i = 0; i < count; ++i) out[i] = palette[in[i]];
    } else {
        // The picture runs past the end of memory and goes on at byte 0. With 512 KB and start
        // 262140, pixel 262148 is the first to wrap.
        for (size_t i = 0; i < count; ++i) out[i] = palette[vram_[(start + i) % size]];
    }
}

void Vga::renderText(Frame& frame) const {
    const VgaFont& font = vgaFont();
    resize(frame, textWidth, textHeight);

    // The 16 text colours: attribute palette, colour select, DAC.
    uint8_t modeControl = registers_.attribute[attr::modeControl];
    uint8_t colourSelect = registers_.attribute[attr::colourSelect];
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        uint8_t index = registers_.attribute[i] & 0x3F;
        // Colour select bits 1-0 replace palette bits 5-4 here; bits 3-2 go on top as bits 7-6 in
        // either case. Palette 3Fh with colour select 09h gives 9Fh with P5/P4 select on, BFh with
        // it off.
        if (modeControl & attr::p54Select) index = static_cast<uint8_t>((index & 0x0F) | (colourSelect & 0x03) << 4);
        index = static_cast<uint8_t>(index | (colourSelect & 0x0C) << 4);
        colours[i] = colourOf(index);
    }
    bool blinkEnabled = (modeControl & attr::blinkEnable) != 0;
    bool lineGraphics = (modeControl & attr::lineGraphics) != 0;
    const uint8_t phase = textBlinkPhase();
    bool blinkVisible = (phase & 2) != 0;
    bool cursorVisible = (phase & 1) != 0 && (registers_.crtc[crtc::cursorStart] & crtc::cursorDisabled) == 0;
    CursorPosition at = cursor();
    int cursorFirst = registers_.crtc[crtc::cursorStart] & cursorLineMask;
    int cursorLast = registers_.crtc[crtc::cursorEnd] & cursorLineMask;

    // In text mode the start address counts cells of two bytes, character then attribute.
    const uint32_t start = static_cast<uint32_t>(registers_.startAddress()) * 2;
    const size_t size = vram_.size();
    for (int row = 0; row < textRows; ++row) {
        for (int column = 0; column < textColumns; ++column) {
            uint32_t cell = (start + 2u * (row * textColumns + column)) % size;
            uint8_t character = vram_[cell];
            uint8_t attribute = vram_[(cell + 1) % size];
            uint32_t fg = colours[attribute & 0x0F];
            // With blinking on, attribute bit 7 is the blink flag and leaves eight backgrounds:
            // 9Eh is background 1 blinking, otherwise background 9.
            uint32_t bg = colours[(attribute >> 4) & (blinkEnabled ? 0x07 : 0x0F)];
            if (blinkEnabled && (attribute & 0x80) && !blinkVisible) fg = bg;
            bool ninthFromEighth = lineGraphics && character >= lineGraphicsFirst && character <= lineGraphicsLast;
            bool cursorHere = cursorVisible && at.row == row && at.column == column;
            const uint16_t* glyph = font.rows[character];
            uint32_t* out =
                frame.pixels.data() + static_cast<size_t>(row) * glyphHeight * textWidth + column * glyphWidth;
            for (int line = 0; line < glyphHeight; ++line, out += textWidth) {
                uint16_t bits = glyph[line] & 0x1FE;  // the VGA draws the ninth dot itself
                // Bit 1 is the eighth dot; copying it into the ninth joins horizontal lines across
                // neighbouring cells.
                if (ninthFromEighth && (bits & 0x002)) bits |= 0x001;
                // Replaces the glyph's dots with a full nine-dot bar in the foreground colour. A
                // first line greater than the last draws no cursor.
                if (cursorHere && line >= cursorFirst && line <= cursorLast) bits = 0x1FF;
                for (int dot = 0; dot < glyphWidth; ++dot) out[dot] = (bits >> (glyphWidth - 1 - dot)) & 1 ? fg : bg;
            }
        }
    }
}

}  // namespace machine
