// SPDX-License-Identifier: MIT
#include "program/display/mode_control.h"

#include "program/display/display_state.h"
#include "program/display/video_bios.h"
#include "platform/platform.h"

namespace display {
namespace {
constexpr int16_t graphicsWidth = 640;
constexpr int16_t graphicsHeight = 480;
}  // namespace

void setGraphicsMode() {
    platform::Registers regs;
    if (displayState.isVesa) {
        regs.ax = vesaSetMode;
        regs.bx = vesaMode640x480x256;
    } else if (displayState.isTrident) {
        regs.ax = biosSetMode | modeTrident640x480x256;
    } else if (displayState.isParadise) {
        regs.ax = biosSetMode | modeParadise640x480x256;
    } else if (displayState.isTseng) {
        regs.ax = biosSetMode | modeTseng640x480x256;
    } else {
        return;
    }
    platform::videoBios(regs);
    // The BIOS leaves the hardware's bank wherever it likes; no bank matches
    // 0xFFFF, so the first pixel drawn selects one.
    displayState.currentBank = noBankSelected;
    displayState.screenWidth = graphicsWidth;
    displayState.screenHeight = graphicsHeight;
}

void setTextMode() {
    platform::Registers regs;
    regs.ax = biosSetMode | modeText80x25;
    platform::videoBios(regs);
}

void selectBank(uint16_t bank) {
    // No interrupt between the store of currentBank and the last port write.
    platform::disableInterrupts();
    displayState.currentBank = bank;
    displayState.bankRoutine(bank);
}

}  // namespace display
