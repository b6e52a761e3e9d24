// SPDX-License-Identifier: MIT
// A score: timed MIDI-style events on a sixteenth-note grid, written with a
// small tracker notation, and turned into a CMF music block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace song {

constexpr int ticksPerQuarter = 41;
constexpr int ticksPerSecond = 96;
constexpr int stepsPerBar = 16;  // sixteenth notes in a 4/4 bar

// A sixteenth is 41/4 ticks; steps are placed on the nearest tick so the
// grid never drifts (gaps of 10 and 11 ticks alternate).
uint32_t tickOfStep(int step);

enum class EventKind : uint8_t { controller, program, noteOff, noteOn };

struct Event {
    uint32_t tick;
    EventKind kind;
    uint8_t channel;
    uint8_t data1;
    uint8_t data2;
    uint32_t sequence;  // insertion order, breaks ties
};

// One monophonic line per MIDI channel: a note on a channel always ends
// before the next one starts there, so any voice allocation in a player
// (fixed channel-to-voice or pooled) hears the same thing.
class Score {
public:
    void controller(int channel, int step, int number, int value);
    void program(int channel, int step, int instrument);
    // A note from `step` for `length` steps.
    void note(int channel, int step, int length, int pitch, int velocity);

    // Tracker line, one whitespace-separated token per sixteenth:
    //   C4 F#5 Bb3  a new note (MIDI pitch, C4 = 60)
    //   .           the sounding note goes on
    //   -           silence (the sounding note ends)
    // Returns the number of steps written.
    int line(int channel, int step, const std::string& tokens, int velocity, int transpose = 0);

    // Drum line, one character per sixteenth: 'x' a hit, 'X' an accented hit,
    // anything else nothing. Each hit lasts until the next hit or `length` steps.
    int drums(int channel, int step, const std::string& hits, int pitch, int velocity, int length);

    std::vector<Event> sortedEvents() const;
    int lastStep() const { return lastStep_; }

    // The first fault met while writing (overlapping notes, bad token), or "".
    const std::string& error() const { return error_; }

private:
    void add(uint32_t tick, EventKind kind, int channel, int data1, int data2);
    void fail(const std::string& message);

    std::vector<Event> events_;
    uint32_t channelFreeAt_[16] = {};
    int lastStep_ = 0;
    std::string error_;
};

// MIDI pitch of a note name such as "A4", "C#5", "Bb3"; -1 if it is not one.
int parsePitch(const std::string& name);

}  // namespace song
