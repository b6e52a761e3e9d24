// SPDX-License-Identifier: MIT
// A Standard MIDI File (format 0 or 1) made into a CMF song for our driver.
//
// - Time: every event's moment in seconds (the tempo map applied) becomes a
//   tick of one fixed CMF clock, so tempo changes are folded in. A file with
//   one tempo whose tick rate the PIT can make (19 to 500 a second) keeps its
//   own ticks; any other uses 240 ticks a second.
// - Melody: each MIDI channel but 10 gets a CMF channel of its own (0 to 10
//   when drums play, else 0 to 15); its program picks the bank's sound for
//   the program's General MIDI family. At most nine notes sound at once (six
//   while rhythm mode holds three voices for the drums): a new note takes the
//   voice of the note that began longest ago, cut short, unless all of them
//   began at the same moment (a chord wider than the voices), when the new
//   note is dropped. Volume and expression are folded
//   into the velocities; the sustain pedal holds notes until it is released.
//   Pitch bend passes through (the driver bends by up to two semitones).
// - Drums: channel 10 switches rhythm mode on; each percussion key becomes
//   the nearest of the five OPL2 drums on the driver's drum channels 11 to 15.
// - Dropped or cut short, and reported: notes beyond the voices, percussion
//   keys without a drum, channels beyond the CMF channels left, controllers
//   other than volume, expression, sustain and all-notes-off, aftertouch,
//   channel pressure and system-exclusive data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/import_report.h"

namespace assetkit {

constexpr int fallbackCmfClock = 240;
constexpr int highestKeptMidiTickRate = 500;

ImportReport convertMidiToCmf(const std::string& name, const std::vector<uint8_t>& midi, std::vector<uint8_t>& cmf);

}  // namespace assetkit
