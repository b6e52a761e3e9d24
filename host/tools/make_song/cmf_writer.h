// SPDX-License-Identifier: MIT
// Writes a Score as a CMF file (Creative Music File, version 1.1): header,
// instrument block and music block, padded to an exact size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/tools/make_song/instruments.h"
#include "host/tools/make_song/score.h"

namespace song {

struct CmfLayout {
    uint16_t instrumentOffset = 0x28;
    uint16_t musicOffset = 0xC8;
    uint16_t basicTempo = 140;
    size_t fileBytes = 9542;
};

// Bytes the music block takes, before any filler.
size_t encodedMusicBytes(const std::vector<Event>& events);

// The whole file, exactly layout.fileBytes long, or an empty vector with
// `error` set when the header, instruments or music do not fit, or when the
// music leaves more room than the filler may take.
//
// The music block is the events in time order, each behind its delta-time,
// with running status wherever the status byte repeats (note-offs are sent
// as note-ons of velocity 0 to keep it), then the end-of-track event
// FF 2F 00. Room left over is filled, at the start of the block, by one meta
// text event (FF 01 len text, at most 127 text bytes); when fewer than the 4
// bytes such an event needs are left, that many running statuses are written
// out in full instead.
std::vector<uint8_t> writeCmf(const std::vector<Event>& events, const Instrument (&bank)[instrumentCount],
                              const CmfLayout& layout, const std::string& fillerText, std::string& error);

}  // namespace song
