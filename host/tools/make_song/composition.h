// SPDX-License-Identifier: MIT
// The loader's theme: an A-minor tune at about 140 beats a minute in rhythm
// mode, six melodic lines and five drums, built to loop seamlessly.
#pragma once

#include "host/tools/make_song/score.h"

namespace song {

// MIDI channels of the parts. Melody stays on 0-5, the six voices that
// remain melodic in rhythm mode; 11-15 are the rhythm-mode drums.
constexpr int leadChannel = 0;
constexpr int bassChannel = 1;
constexpr int arpChannel = 2;
constexpr int padChannels[3] = {3, 4, 5};
constexpr int bassDrumChannel = 11;
constexpr int snareChannel = 12;
constexpr int tomChannel = 13;
constexpr int cymbalChannel = 14;
constexpr int hiHatChannel = 15;

constexpr int rhythmModeController = 0x67;

void composeTheme(Score& score);

}  // namespace song
