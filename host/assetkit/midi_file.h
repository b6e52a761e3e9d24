// SPDX-License-Identifier: MIT
// A Standard MIDI File (format 0 or 1) read into one time-ordered list of
// the channel events a song converter uses, each with its time in seconds
// (the tempo map and the file's division applied); what it leaves out is
// counted. Memory stays bounded whatever the file: the events kept are at
// most `MidiLimits::maxEvents`, and a file whose notes could never fit the
// song's slot is refused before they are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace assetkit {

struct MidiEvent {
    double seconds = 0;
    uint32_t tick = 0;   // in the file's own ticks
    uint8_t status = 0;  // 0x80 to 0xEF: a channel event
    uint8_t data1 = 0, data2 = 0;
};

struct MidiFile {
    int format = 0;
    int tracks = 0;
    int division = 0;  // ticks per quarter note, or 0 for SMPTE timing
    double smpteTickSeconds = 0;
    // Notes, program changes, pitch bends, and the controllers of
    // `keptControllers`: every track merged, in time order, file order within
    // a moment; only those before `MidiLimits::keepSeconds` when it is given.
    std::vector<MidiEvent> events;
    double endSeconds = 0;          // the moment of the file's last event, end-of-track events included
    uint32_t endTick = 0;
    int tempoChanges = 0;           // set-tempo events after the first moment
    uint32_t firstTempo = 500000;   // microseconds per quarter note at time 0
    // Left out, within the events' span: other controllers by number,
    // aftertouch and channel pressure, system-exclusive events; and the notes
    // after `keepSeconds`.
    std::map<int, uint32_t> otherControllers;
    uint32_t aftertouch = 0, sysex = 0, notesAfterKept = 0;
};

// Controllers a song converter reads: data entry (6, 38), volume (7),
// expression (11), sustain (64), the parameter numbers (98-101), all sound
// off (120), reset (121), all notes off (123).
bool keptController(uint8_t number);

struct MidiLimits {
    double keepSeconds = 0;  // more than 0: events from this moment on are left out
    // More than 0: refused before its events are kept when one track starts
    // notes or bends at so many moments that their CMF events (at least
    // `bytesPerMoment` each) alone overfill a song of this many bytes.
    size_t slotBytes = 0;
    size_t bytesPerMoment = 6;  // a note-on and its note-off of 3 bytes, delta time and running status
    size_t maxEvents = 500000;  // the events kept, at most (16 bytes each)
};

// False with a message (naming `name` and the byte where it went wrong, or
// how much of the song could fit).
bool readMidiFile(const std::string& name, const std::vector<uint8_t>& file, MidiFile& out, std::string& error,
                  const MidiLimits& limits = MidiLimits{});

}  // namespace assetkit
