// SPDX-License-Identifier: MIT
#include "program/display/pixel_writer.h"

#include "program/display/display_state.h"
#include "program/display/mode_control.h"
#include "platform/platform.h"

namespace display {
namespace {
constexpr uint16_t graphicsWindowSegment = 0xA000;
}  // namespace

void putPixel(int16_t x, int16_t y, uint16_t colour) {
    if (x < 0 || x >= displayState.screenWidth || y < 0 || y >= displayState.screenHeight) return;
    // Rows lie one after another with no gap: the linear address is the
    // unsigned 16 x 16 product plus x, carried into the high word.
    const uint32_t address =
        uint32_t{static_cast<uint16_t>(y)} * static_cast<uint16_t>(displayState.screenWidth) + static_cast<uint16_t>(x);
    const auto bank = static_cast<uint16_t>(address >> 16);
    const auto offset = static_cast<uint16_t>(address);
    if (bank != displayState.currentBank) selectBank(bank);
    platform::pokeByte(platform::FarPtr{offset, graphicsWindowSegment}, static_cast<uint8_t>(colour));
}

}  // namespace display
