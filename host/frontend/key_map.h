// SPDX-License-Identifier: MIT
// The host keyboard as the PC's: an SDL scancode (a key's position, whatever
// the host's layout) to the key of a 101/102-key PC keyboard in the same place.
#pragma once

#include <SDL.h>

#include "machine/keyboard/key_codes.h"

namespace frontend {

// 0 for keys the PC keyboard lacks (Windows and menu keys, media keys, ...).
machine::KeyCode keyCodeFromSdl(SDL_Scancode scancode);

}  // namespace frontend
