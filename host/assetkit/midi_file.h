// SPDX-License-Identifier: MIT
// A Standard MIDI File (format 0 or 1) read into one time-ordered list of
// events, each with its time in seconds (the tempo map and the file's
// division applied).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

struct MidiEvent {
    double seconds = 0;
    uint32_t tick = 0;   // in the file's own ticks
    uint8_t status = 0;  // 0x80 to 0xEF: a channel event; 0xF0/0xF7 sysex; 0xFF meta
    uint8_t data1 = 0, data2 = 0;
    uint8_t metaType = 0;  // for meta events
    uint32_t length = 0;   // sysex and meta data length
};

struct MidiFile {
    int format = 0;
    int tracks = 0;
    int division = 0;  // ticks per quarter note, or 0 for SMPTE timing
    double smpteTickSeconds = 0;
    std::vector<MidiEvent> events;  // every track merged, in time order, file order within a moment
    int tempoChanges = 0;           // set-tempo events after the first moment
    uint32_t firstTempo = 500000;   // microseconds per quarter note at time 0
};

// False with a message (naming `name` and the byte where it went wrong).
bool readMidiFile(const std::string& name, const std::vector<uint8_t>& file, MidiFile& out, std::string& error);

}  // namespace assetkit
