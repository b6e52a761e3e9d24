// SPDX-License-Identifier: MIT
#include "machine/vga/frame_timing.h"

namespace machine {
namespace {
constexpr uint32_t dotClocksHz[4] = {25'175'000, 28'322'000, 25'175'000, 25'175'000};
constexpr uint32_t horizontalTotalExtra = 5;  // CRTC 00h holds the total minus 5 characters
constexpr uint32_t verticalTotalExtra = 2;    // CRTC 06h holds the total minus 2 lines
constexpr uint32_t minimumLines = 16;
constexpr uint32_t minimumCharacters = 8;

// A 10-bit vertical value: 8 bits in its own register, bits 8 and 9 in the
// overflow register at the given positions.
uint32_t vertical(const VgaRegisters& r, uint8_t index, int bit8, int bit9) {
    uint8_t overflow = r.crtc[crtc::overflow];
    return r.crtc[index] | (((overflow >> bit8) & 1u) << 8) | (((overflow >> bit9) & 1u) << 9);
}
}  // namespace

FrameTiming FrameTiming::fromRegisters(const VgaRegisters& r) {
    FrameTiming t;
    t.dotClockHz = dotClocksHz[(r.miscOutput >> misc::clockSelectShift) & misc::clockSelectMask];
    uint32_t charWidth = (r.sequencer[seq::clockingMode] & seq::clockingEightDots) ? 8 : 9;
    uint32_t characters = r.crtc[crtc::horizontalTotal] + horizontalTotalExtra;
    if (characters < minimumCharacters) characters = minimumCharacters;
    t.dotsPerLine = characters * charWidth;
    t.displayDots = (r.crtc[crtc::horizontalDisplayEnd] + 1u) * charWidth;
    if (t.displayDots > t.dotsPerLine) t.displayDots = t.dotsPerLine;

    t.totalLines = vertical(r, crtc::verticalTotal, 0, 5) + verticalTotalExtra;
    if (t.totalLines < minimumLines) t.totalLines = minimumLines;
    t.displayLines = vertical(r, crtc::verticalDisplayEnd, 1, 6) + 1;
    if (t.displayLines > t.totalLines) t.displayLines = t.totalLines;
    t.retraceStartLine = vertical(r, crtc::verticalRetraceStart, 2, 7) % t.totalLines;
    // The pulse ends at the first line after its start whose low four bits
    // equal CRTC 11h bits 3-0.
    uint32_t endBits = r.crtc[crtc::verticalRetraceEnd] & 0x0F;
    uint32_t length = ((endBits - t.retraceStartLine) & 0x0F);
    if (length == 0) length = 16;
    t.retraceEndLine = t.retraceStartLine + length;

    uint64_t frameDots = static_cast<uint64_t>(t.dotsPerLine) * t.totalLines;
    t.periodNs = frameDots * nsPerSecond / t.dotClockHz;
    t.retraceStartNs = t.lineStartNs(t.retraceStartLine);
    return t;
}

Nanoseconds FrameTiming::lineStartNs(uint32_t line) const {
    return static_cast<uint64_t>(line) * dotsPerLine * nsPerSecond / dotClockHz;
}

uint8_t FrameTiming::status(Nanoseconds inFrame) const {
    uint64_t dot = inFrame * dotClockHz / nsPerSecond;
    uint32_t line = static_cast<uint32_t>(dot / dotsPerLine);
    uint32_t column = static_cast<uint32_t>(dot % dotsPerLine);
    uint8_t value = 0;
    if (line >= displayLines || column >= displayDots) value |= statusDisplayDisabled;
    if (line >= retraceStartLine && line < retraceEndLine) value |= statusVerticalRetrace;
    return value;
}

Nanoseconds FrameTiming::statusStableUntil(Nanoseconds inFrame) const {
    // Both bits depend only on the line and on whether the dot is in the
    // displayed part of it, so the answer holds to the line's display end
    // (when before it) or to the next line.
    uint64_t dot = inFrame * dotClockHz / nsPerSecond;
    uint64_t lineStart = dot - dot % dotsPerLine;
    uint64_t edgeDot = dot - lineStart < displayDots ? lineStart + displayDots : lineStart + dotsPerLine;
    // The first nanosecond whose dot is edgeDot.
    Nanoseconds edge = (edgeDot * nsPerSecond + dotClockHz - 1) / dotClockHz;
    return edge < periodNs ? edge : periodNs;
}

}  // namespace machine
