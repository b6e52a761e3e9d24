// SPDX-License-Identifier: MIT
// The song from a user's file: a CMF file, checked against what the loader and
// our driver read, or a Standard MIDI File (format 0 or 1) converted to CMF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/import_report.h"
#include "host/assetkit/midi_to_cmf.h"
#include "program/driver/system_timer.h"

namespace assetkit {

// The PIT divides 1,193,180 Hz by a 16-bit divisor, so 19 ticks a second is
// the slowest clock it makes; the fastest is the one our driver still takes.
constexpr uint32_t pitInputHz = 1193180;
constexpr int lowestCmfClock = 19;
constexpr int highestCmfClock = static_cast<int>(pitInputHz / driver::fastestDivisor);
static_assert(highestCmfClock == 1000);

struct CmfFacts {
    uint16_t instrumentOffset = 0, musicOffset = 0, clock = 0, instrumentCount = 0;
    uint64_t ticks = 0;               // from the first event to the end-of-track event (28 bits a delta)
    uint32_t notes = 0;               // note-ons with a velocity
    uint32_t musicEnd = 0;            // the byte after the end-of-track event
    uint32_t programsBeyondBank = 0;  // program changes the driver ignores
};

// Checks a CMF file as the loader and the driver would play it; on success
// `facts` describes it and the report notes its length.
ImportReport checkCmf(const std::string& name, const std::vector<uint8_t>& cmf, CmfFacts& facts);

// A CMF or MIDI file (told apart by their first bytes) into CMF bytes that fit
// the song's slot; `options` say how a MIDI file is converted (its slot is the
// loader's song slot when they name none).
ImportReport importSong(const std::string& path, const SongOptions& options, std::vector<uint8_t>& cmf);
ImportReport importSongBytes(const std::string& name, const std::vector<uint8_t>& file, const SongOptions& options,
                             std::vector<uint8_t>& cmf);

}  // namespace assetkit
