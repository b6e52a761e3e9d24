// SPDX-License-Identifier: MIT
// A reader for the song file as a CMF player would walk it: header words,
// instrument records and the music block's events, with every note paired
// to the event that ends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songtest {

std::vector<uint8_t> readSongFile();

uint16_t word(const std::vector<uint8_t>& file, size_t at);

struct Note {
    uint8_t channel;
    uint8_t pitch;
    uint32_t onTick;
    uint32_t offTick;
};

struct MusicBlock {
    std::vector<Note> notes;
    std::vector<uint8_t> programs[16];  // program changes per channel, in order
    bool channelSeen[16] = {};
    bool rhythmModeOn = false;
    uint32_t endTick = 0;  // tick of the end-of-track event
    size_t endOffset = 0;  // offset just past the end-of-track event
    std::string error;     // first fault met, "" when the walk was clean
};

// Walks from `offset` to the end-of-track event.
MusicBlock readMusic(const std::vector<uint8_t>& file, size_t offset);

}  // namespace songtest
