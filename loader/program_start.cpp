#include "assets/assets.h"
#include "display/chipset_detection.h"
#include "display/display_state.h"
#include "effects/palette_effects.h"
#include "loader/loader_state.h"
#include "loader/program.h"
#include "sound/sound_state.h"

// What loading the executable gives on DOS: the records and buffers as the
// image holds them, and the assets as stored.
void startProgram() {
    resetAssets();
    resetLoaderState();
    resetDisplayState();
    resetVesaInfoBuffer();
    resetFadeBuffer();
    resetSoundState();
}
