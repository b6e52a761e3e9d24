// SPDX-License-Identifier: MIT
#include "program/effects/end_screen.h"

#include "program/assets/assets.h"
#include "program/effects/palette_effects.h"
#include "platform/platform.h"

namespace effects {
namespace {
constexpr uint16_t textMemorySegment = 0xB800;
constexpr uint16_t textRowBytes = 160;
// The text screen's first row starts on screen row 23 and ends on row 2; the
// frame counter runs from 24 down and stops at 2: 22 frames.
constexpr uint16_t firstPosition = 23 * textRowBytes;
constexpr uint16_t firstFrameCount = 24;
constexpr uint16_t lastFrameCount = 2;
constexpr uint16_t textScreenWords = assets::textScreenBytes / 2;
}  // namespace

void slideEndScreen() {
    uint16_t position = firstPosition;
    uint16_t frames = firstFrameCount;
    do {
        waitRetrace();
        // Every frame copies the whole screen, rows below the bottom edge
        // included; they land in text memory that is not shown.
        platform::copyWordsToFar(platform::FarPtr{position, textMemorySegment}, assets::textScreen.cells, textScreenWords);
        position = static_cast<uint16_t>(position - textRowBytes);
        --frames;
    } while (frames != lastFrameCount);
}

}  // namespace effects
