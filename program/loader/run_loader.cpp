// SPDX-License-Identifier: MIT
#include "program/assets/assets.h"
#include "program/display/chipset_detection.h"
#include "program/display/mode_control.h"
#include "program/effects/end_screen.h"
#include "program/effects/palette_effects.h"
#include "program/effects/picture_reveal.h"
#include "program/loader/keyboard_guard.h"
#include "program/loader/loader_state.h"
#include "program/loader/program.h"
#include "platform/platform.h"
#include "program/sound/fm_driver_link.h"
#include "program/sound/music_control.h"
#include "program/sound/sound_blaster_probe.h"
#include "program/sound/sound_state.h"

namespace loader {
namespace {
// The palette entries that flow during the show.
constexpr uint16_t cycleFirstEntry = 234;
constexpr uint16_t cycleEntryCount = 16;
}  // namespace

// Set-up and take-down nest: graphics mode, keyboard guard, then the FM
// driver with its own hooks on vectors 8 and 9; undone in the reverse order.
uint16_t runLoader() {
    display::detectChipset();
    if (loaderState.videoOk == 0) exitNoCard();

    display::setGraphicsMode();
    hookKeyboard();
    effects::loadPalette(assets::picturePalette, assets::paletteEntries);

    loaderState.noMusic = 0;
    if (sound::probeSoundBlaster() != 0) {
        sound::soundState.driverEntry = sound::loadFmDriver();
    } else {
        loaderState.noMusic = 1;
    }
    if (loaderState.noMusic == 0) {
        if (sound::startFmDriver() != 0) {
            sound::startSong();
        } else {
            loaderState.noMusic = 1;
        }
    }

    // The keyboard is not looked at while the picture is revealed.
    effects::revealPicture();

    // The waiting key is only peeked at: it stays queued after the program ends.
    while (platform::keyboardPeek() == 0) {
        effects::waitRetrace();
        effects::cyclePalette(cycleFirstEntry, cycleEntryCount, assets::picturePalette, loaderState.cycleSwap);
        if (loaderState.noMusic == 0 && sound::songFinished() == 0) sound::startSong();
    }

    effects::fadeOutPalette();
    if (loaderState.noMusic == 0) {
        sound::stopSong();
        sound::stopFmDriver();
    }
    // Set twice on purpose: both BIOS mode sets are made.
    display::setTextMode();
    display::setTextMode();
    effects::slideEndScreen();
    unhookKeyboard();
    return 0;
}

}  // namespace loader
