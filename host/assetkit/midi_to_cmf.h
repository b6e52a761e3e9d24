// SPDX-License-Identifier: MIT
// A Standard MIDI File (format 0 or 1) made into a CMF song for our driver.
//
// - Time: every event's moment in seconds (the tempo map applied) becomes a
//   tick of one fixed CMF clock, so tempo changes are folded in. A file with
//   one tempo whose tick rate the PIT can make (19 to 500 a second) keeps its
//   own ticks; any other uses 240 ticks a second.
// - Sounds: each program plays its own instrument of the General MIDI bank
//   (host/assetkit/gm_bank.h), its note moved by the instrument's offset. The
//   song carries only the instruments it plays, each at the levels it needs.
// - Loudness: velocity, volume and expression each attenuate a note as a
//   General MIDI synthesiser does (40 log10(127 / value) dB). The driver
//   turns velocity into at most 15 steps of 0.75 dB, so a quieter note plays
//   a copy of its instrument whose output level is 12, 24 or 36 dB lower.
// - Melody: each MIDI channel but 10 gets a CMF channel of its own. At most
//   nine notes sound at once (six while rhythm mode holds three voices for
//   the drums): a new note takes the voice of the note that began longest
//   ago, cut short, unless all of them began at the same moment (a chord
//   wider than the voices), when the new note is dropped. The sustain pedal
//   holds notes until it is released. Pitch bend passes, scaled from the
//   file's bend range (RPN 0, two semitones until it is set) to the driver's
//   two semitones; a bend beyond them stops there.
// - Drums (channel 10), by `DrumMode`: through melodic voices, each key with
//   its percussion sound at its own note, sharing the nine voices with the
//   melody; or through the OPL2's rhythm mode, each key becoming the nearest
//   of its five drums on the driver's drum channels 11 to 15, with the key's
//   own envelope and level; or left out.
// - Dropped or cut short, and reported: notes beyond the voices, percussion
//   keys without a sound, controllers other than volume, expression,
//   sustain, the pitch-bend range and the all-off and reset ones,
//   aftertouch, channel pressure and system-exclusive data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/import_report.h"

namespace assetkit {

constexpr int fallbackCmfClock = 240;
constexpr int highestKeptMidiTickRate = 500;

enum class DrumMode { rhythm, melodic, off };

// Rhythm mode is the default: measured against a General MIDI rendering
// (scripts/song_bench.sh), its drums carry the share of the 8-18 kHz band
// that the rendering's do and stand against the melody within a few dB, and
// the song keeps six voices for the melody beside five drums; percussion
// through melodic voices sounds duller and takes voices from the melody.
struct SongOptions {
    DrumMode drums = DrumMode::rhythm;
    double keepSeconds = 0;  // more than 0: only the song's first this many seconds
    size_t slotBytes = 0;    // more than 0: a song longer than this is refused, with how much would fit
};

// "melodic", "rhythm", "off"; false for any other name.
bool parseDrumMode(const std::string& name, DrumMode& mode);

ImportReport convertMidiToCmf(const std::string& name, const std::vector<uint8_t>& midi, const SongOptions& options,
                              std::vector<uint8_t>& cmf);

}  // namespace assetkit
