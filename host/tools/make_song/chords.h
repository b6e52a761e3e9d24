// SPDX-License-Identifier: MIT
// Chord symbols and the three parts that follow a chord: bass, arpeggio, pad.
#pragma once

#include <string>
#include <vector>

#include "host/tools/make_song/score.h"

namespace song {

struct Chord {
    int root = 0;  // pitch class, C = 0
    int tones[4] = {};
    int toneCount = 0;  // 3 for a triad, 4 with a seventh
};

// "Am", "F", "E7", "Dm", "C#m": root letter, optional #/b, optional m, optional 7.
// Returns false if the symbol is not one of these.
bool parseChord(const std::string& symbol, Chord& chord);

// Chord tone k (0 = root, counting upward through the chord and on into the
// next octaves) placed at or above `floor`.
int chordPitch(const Chord& chord, int k, int floor);

// One chord symbol per bar; "" in the list repeats the chord before.
using Progression = std::vector<std::string>;

// Bass line over the progression, one bar pattern repeated every bar:
//   R root, O root an octave up, 5 fifth, . hold, - silence.
void bassPart(Score& score, int channel, int bar, const Progression& chords, const std::string& pattern, int velocity);

// Arpeggio over the progression: digits are chord tones counted upward from
// the chord's lowest placement at or above `floor`; . hold, - silence.
void arpPart(Score& score, int channel, int bar, const Progression& chords, const std::string& pattern, int floor,
             int velocity);

// Sustained chord, one voice per channel, held across repeated chords.
void padPart(Score& score, const int (&channels)[3], int bar, const Progression& chords, int velocity);

}  // namespace song
