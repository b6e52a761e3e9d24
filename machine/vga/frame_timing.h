// SPDX-License-Identifier: MIT
// The beam's position from the CRTC timing: which line and dot the monitor is
// at a given time into the frame, and what Input Status 1 (3DAh) says there.
//
//   3DAh bit 0: display disabled, in horizontal or vertical blanking
//   3DAh bit 3: vertical retrace (the VSYNC pulse)
//
// A frame starts with the first displayed line. The timing is worked out from
// the CRTC, Misc Output and sequencer values a mode set loads.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/vga/registers.h"

namespace machine {

constexpr uint8_t statusDisplayDisabled = 0x01;
constexpr uint8_t statusVerticalRetrace = 0x08;

struct FrameTiming {
    uint32_t dotClockHz = 0;
    uint32_t dotsPerLine = 0;
    uint32_t displayDots = 0;
    uint32_t totalLines = 0;
    uint32_t displayLines = 0;
    uint32_t retraceStartLine = 0;
    uint32_t retraceEndLine = 0;  // first line after the pulse
    Nanoseconds periodNs = 0;
    Nanoseconds retraceStartNs = 0;  // from the start of the frame

    static FrameTiming fromRegisters(const VgaRegisters& registers);
    // Input Status 1 bits 0 and 3, `inFrame` ns after the frame began.
    uint8_t status(Nanoseconds inFrame) const;
    // The end of the stretch of the frame, from `inFrame` on, over which
    // status() stays what it is at `inFrame`: the next display-enable edge
    // of the line, or the end of the line, or the end of the frame. Always
    // after `inFrame`, at most periodNs.
    Nanoseconds statusStableUntil(Nanoseconds inFrame) const;
    Nanoseconds lineStartNs(uint32_t line) const;
};

}  // namespace machine
