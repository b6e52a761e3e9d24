// SPDX-License-Identifier: MIT
// Switching between the 640 x 480 x 256 mode of the detected hardware and
// 80 x 25 text, and moving the graphics window.
#pragma once

#include <cstdint>

namespace display {
// The mode of the first kind flag set (VESA, Trident, Paradise, Tseng); then
// no bank is selected and the screen is 640 x 480. Does nothing without a kind.
void setGraphicsMode();
// BIOS mode 3. The display record is left as it is.
void setTextMode();
// With interrupts disabled: records the bank and has the bank routine show it.
// Interrupts are enabled when it returns.
void selectBank(uint16_t bank);

}  // namespace display
