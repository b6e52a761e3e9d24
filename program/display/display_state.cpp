// SPDX-License-Identifier: MIT
#include "program/display/display_state.h"

namespace display {
DisplayState displayState;

void resetDisplayState() {
    displayState.bankRoutine = nullptr;
    displayState.currentBank = 0;
    displayState.svgaFound = 0;
    displayState.isTseng = 0;
    displayState.isEt4000 = 0;
    displayState.isParadise = 0;
    displayState.isTrident = 0;
    displayState.isVesa = 0;
    displayState.screenWidth = 0;
    displayState.screenHeight = 0;
}

}  // namespace display
