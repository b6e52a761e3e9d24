// SPDX-License-Identifier: MIT
// What the window's host libraries would otherwise do to the process: Xlib
// ends it with status 1 when the window or the display goes away, ALSA fills
// stderr when there is no sound card. Both come in with SDL; nothing here
// links them, and each step is skipped when its library is not loaded.
#pragma once

#include <SDL.h>

namespace frontend {

// After the window is made on X11: X errors and a lost connection set
// displayLost() instead of ending the process, and the calls that meet them
// return, so that the run ends through its usual path.
void catchDisplayErrors(SDL_Window* window);
bool displayLost();

// Before SDL opens audio: ALSA's own error reports go nowhere; SDL's error,
// which we report, says what failed.
void silenceAlsa();

}  // namespace frontend
