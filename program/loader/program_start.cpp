// SPDX-License-Identifier: MIT
#include "program/assets/assets.h"
#include "program/display/chipset_detection.h"
#include "program/display/display_state.h"
#include "program/effects/palette_effects.h"
#include "program/loader/loader_state.h"
#include "program/loader/program.h"
#include "program/sound/sound_state.h"

namespace loader {
// What loading the executable gives on DOS: the records and buffers as the
// image holds them, and the assets as stored.
void startProgram() {
    assets::resetAssets();
    resetLoaderState();
    display::resetDisplayState();
    display::resetVesaInfoBuffer();
    effects::resetFadeBuffer();
    sound::resetSoundState();
}

}  // namespace loader
