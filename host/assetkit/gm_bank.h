// SPDX-License-Identifier: MIT
// Our own FM instrument bank for songs converted from General MIDI: one OPL2
// sound for each of the sixteen General MIDI instrument families (programs
// 8f to 8f + 7 share family f) and the five drums of the OPL2's rhythm mode.
#pragma once

#include <cstdint>

namespace assetkit {

// The eleven bytes of a CMF instrument record the chip uses, in record order:
// modulator and carrier characteristic (20h: AM, vibrato, sustain, KSR,
// multiple), level (40h: key scale, total level), attack/decay (60h),
// sustain/release (80h), waveform (E0h), then feedback/connection (C0h).
struct FmSound {
    const char* name;
    uint8_t bytes[11];
};

constexpr int gmFamilies = 16;
constexpr int rhythmDrums = 5;
constexpr int bankSounds = gmFamilies + rhythmDrums;

// The rhythm-mode drums in the order of the driver's drum channels 11 to 15.
enum class Drum { bass = 0, snare, tom, cymbal, hiHat };

extern const FmSound familySounds[gmFamilies];
extern const FmSound drumSounds[rhythmDrums];
// The note each drum is played at (it sets the pitch of the voice behind it).
extern const uint8_t drumNote[rhythmDrums];

// Which drum a General MIDI percussion key (35 to 81) becomes; false for a
// key that has no drum close enough.
bool drumForKey(uint8_t key, Drum& drum);

}  // namespace assetkit
