// SPDX-License-Identifier: MIT
// The General MIDI sounds of converted songs: Freedoom's GENMIDI bank
// (host/assetkit/bank/), one OPL2 instrument for each of the 128 programs and
// for the percussion keys 35 to 81, each taken with its first voice (the
// driver gives a note one voice); and the five drums of the OPL2's rhythm
// mode made from the percussion sounds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "program/sound/cmf_format.h"

namespace assetkit {

using FmRecord = std::array<uint8_t, sound::cmf::usedRecordBytes>;

struct GmSound {
    std::string name;
    FmRecord record{};
    int noteOffset = 0;  // semitones added to the note played
    bool fixedPitch = false;
    uint8_t fixedNote = 0;  // the note a fixed-pitch sound plays, whatever the key
    // The note this sound plays for `key`, after its offset, within 0-127.
    uint8_t noteFor(uint8_t key) const;
};

constexpr int gmPrograms = 128;
constexpr uint8_t firstPercussionKey = 35, lastPercussionKey = 81;

const GmSound& programSound(int program);
// The sound of a percussion key; nullptr for a key outside 35-81.
const GmSound* percussionSound(uint8_t key);

// The rhythm-mode drums in the order of the driver's drum channels 11 to 15.
constexpr int rhythmDrums = 5;
enum class Drum { bass = 0, snare, tom, cymbal, hiHat };
extern const char* const drumNames[rhythmDrums];

// Which drum a percussion key (35 to 81) becomes; false for a key that has
// no drum close enough.
bool drumForKey(uint8_t key, Drum& drum);
// The rhythm-mode record of a percussion key played as `drum`: the bass drum
// takes the key's whole sound (both operators of voice 6); the others sound
// on one operator, which the driver loads from the record's modulator half,
// so the key's heard operator (its carrier) goes there.
FmRecord rhythmRecord(uint8_t key, Drum drum);
// The note a drum is played at (it sets the pitch of the voice behind it):
// the bass drum and the toms at their sound's own note; snare and hi-hat
// share voice 7, cymbal and tom voice 8.
uint8_t rhythmNote(uint8_t key, Drum drum);

}  // namespace assetkit
