// SPDX-License-Identifier: MIT
// The keyboard guard: while the show runs, only the Escape press reaches the
// keyboard BIOS. Every other byte from the keyboard is acknowledged and lost.
#pragma once

namespace loader {
// Puts keyboardGuardIsr on vector 9, keeping the old entry in
// loaderState.savedKeyboardVector. Interrupts are on when it returns.
void hookKeyboard();
// Puts the saved entry back on vector 9. Only after every handler hooked on
// top of the guard has been removed.
void unhookKeyboard();
// The handler on vector 9; entered by the keyboard interrupt, never called.
void keyboardGuardIsr();

}  // namespace loader
