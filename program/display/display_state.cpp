// SPDX-License-Identifier: MIT
#include "program/display/display_state.h"

namespace display {
// Keeps the display record in one global; the full reset builds on the narrower one, so a kind
// field added to the record needs clearing in one place.
DisplayState displayState;

void resetDetectedKind(BankRoutine routine) {
    displayState.bankRoutine = routine;
    displayState.currentBank = 0;
    displayState.isVesa = 0;
    displayState.svgaFound = 0;
    displayState.isTseng = 0;
    displayState.isEt4000 = 0;
    displayState.isParadise = 0;
    displayState.isTrident = 0;
    displayState.vesaPositionShift = 0;
}

void resetDisplayState() {
    resetDetectedKind(nullptr);
    displayState.screenWidth = 0;
    displayState.screenHeight = 0;
}

}  // namespace display
