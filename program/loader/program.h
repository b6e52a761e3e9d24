// SPDX-License-Identifier: MIT
// The program as DOS starts it.
#pragma once

#include <cstdint>

namespace loader {
// What DOS's loading of the executable gives: every static record and asset in
// its initial state (LoaderState zero but songData, DisplayState zero,
// SoundState's initial values, the palette as stored, buffers zero).
void startProgram();
// The whole show, once; returns 0, the exit status of a completed run.
uint16_t runLoader();
// Prints the no-card message through DOS and ends the process; never returns.
void exitNoCard();

}  // namespace loader
