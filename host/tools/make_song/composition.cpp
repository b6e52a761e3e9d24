// SPDX-License-Identifier: MIT
#include "host/tools/make_song/composition.h"

#include "host/tools/make_song/chords.h"
#include "host/tools/make_song/instruments.h"

namespace song {

namespace {

// Sections, in bars from the start.
constexpr int introBar = 0;
constexpr int verseBar = 4;
constexpr int chorusBar = 12;
constexpr int breakBar = 20;
constexpr int verse2Bar = 24;
constexpr int chorus2Bar = 32;
constexpr int turnBar = 40;
constexpr int endBar = 42;

// Drum pitches: the bass drum tunes channel 6, snare and hi-hat share
// channel 7, tom and cymbal share channel 8.
constexpr int bassDrumPitch = 33;
constexpr int snarePitch = 60;
constexpr int hiHatPitch = 60;
constexpr int tomPitch = 48;
constexpr int cymbalPitch = 48;

const Progression introChords = {"Am", "F", "C", "G"};
const Progression verseChords = {"Am", "F", "C", "G", "Am", "F", "G", "E"};
const Progression chorusChords = {"Dm", "G", "C", "Am", "Dm", "G", "E", ""};
const Progression breakChords = {"F", "G", "Em", "Am"};
const Progression turnChords = {"Am", "E"};

// The hook: a 3-3-2 figure falling from the top of the chord.
const char* const verseLead =
    "A5 . . E5 . . C5 . D5 . E5 . . . . . "
    "F5 . . E5 . . C5 . A4 . C5 . . . . . "
    "G5 . . E5 . . C5 . D5 . E5 . G5 . . . "
    "B5 . . A5 . . G5 . D5 . . . - . . . "
    "A5 . . E5 . . C5 . D5 . E5 . . . . . "
    "F5 . . E5 . . C5 . A4 . C5 . F5 . E5 . "
    "D5 . . . G4 . B4 . D5 . G5 . F5 . D5 . "
    "E5 . . . . . B4 . G#4 . B4 . E5 . D5 . ";

const char* const chorusLead =
    "D5 . F5 . A5 . . . G5 . F5 . E5 . F5 . "
    "G5 . . . D5 . . . B4 . D5 . G5 . . . "
    "E5 . G5 . C6 . . . B5 . G5 . E5 . G5 . "
    "A5 . . . . . . . E5 . . . C5 . E5 . "
    "D5 . F5 . A5 . . . G5 . F5 . E5 . F5 . "
    "G5 . . . B5 . . . D6 . . . B5 . G5 . "
    "G#5 . . . . . E5 . . . B4 . E5 . G#5 . "
    "B5 . . . . . . . A5 . G#5 . E5 . D5 . ";

// The break: the keys sing the hook's outline slowly, an octave down.
const char* const breakLead =
    "A4 . . . C5 . . . F5 . . . E5 . . . "
    "D5 . . . . . B4 . G4 . . . B4 . D5 . "
    "E5 . . . . . . . G5 . . . F#5 . E5 . "
    "E5 . . . . . . . . . . . - . . . ";

// The turnaround quotes the head of the hook, then the leading tone hangs
// over the dominant so the loop falls back into the intro's A minor.
const char* const turnLead =
    "A5 . . E5 . . C5 . D5 . E5 . . . . . "
    "G#5 . . . . . . . B5 . . . . . - . ";

const char* const eighthBass = "R . . R . . O . R . . R . . O . ";
const char* const drivingBass = "R . . R . . O . R . . 5 . . O . ";
const char* const wholeBass = "R . . . . . . . . . . . . . 5 . ";

const char* const upArp = "0 1 2 . 4 . 2 1 0 1 2 . 4 . 3 2 ";
const char* const eighthArp = "0 . 2 . 1 . 3 . 2 . 4 . 3 . 2 . ";

void drumBar(Score& s, int bar, const char* kick, const char* snare, const char* hat) {
    int step = bar * stepsPerBar;
    s.drums(bassDrumChannel, step, kick, bassDrumPitch, 120, stepsPerBar);
    s.drums(snareChannel, step, snare, snarePitch, 115, stepsPerBar);
    s.drums(hiHatChannel, step, hat, hiHatPitch, 100, stepsPerBar);
}

void crash(Score& s, int bar) { s.note(cymbalChannel, bar * stepsPerBar, 8, cymbalPitch, 120); }

constexpr const char* floorKick = "x...x...x...x...";
constexpr const char* pushKick = "x...x...x...x.x.";
constexpr const char* backbeat = "....x.......x...";
constexpr const char* snareFill = "....x.......x.xx";
constexpr const char* snareRoll = "x.x.x.x.xxxxXXXX";
constexpr const char* offHats = "..x...x...x...x.";
constexpr const char* noHits = "................";

}  // namespace

void composeTheme(Score& s) {
    s.controller(leadChannel, 0, rhythmModeController, 1);
    s.program(leadChannel, 0, leadProgram);
    s.program(bassChannel, 0, bassProgram);
    s.program(arpChannel, 0, arpProgram);
    for (int ch : padChannels) s.program(ch, 0, padProgram);
    s.program(bassDrumChannel, 0, bassDrumProgram);
    s.program(snareChannel, 0, snareProgram);
    s.program(tomChannel, 0, tomProgram);
    s.program(cymbalChannel, 0, cymbalProgram);
    s.program(hiHatChannel, 0, hiHatProgram);

    // Intro: bass, arpeggio and pad from the first tick, hats and a crash;
    // the last bar builds into the verse.
    crash(s, introBar);
    bassPart(s, bassChannel, introBar, introChords, eighthBass, 120);
    arpPart(s, arpChannel, introBar, introChords, eighthArp, 64, 100);
    padPart(s, padChannels, introBar, introChords, 90);
    for (int b = 0; b < 3; ++b) drumBar(s, introBar + b, "x.......x.......", noHits, offHats);
    drumBar(s, introBar + 3, floorKick, snareFill, offHats);

    // Verse: the hook over the full band.
    crash(s, verseBar);
    s.line(leadChannel, verseBar * stepsPerBar, verseLead, 120);
    bassPart(s, bassChannel, verseBar, verseChords, eighthBass, 120);
    arpPart(s, arpChannel, verseBar, verseChords, eighthArp, 64, 100);
    padPart(s, padChannels, verseBar, verseChords, 90);
    for (int b = 0; b < 8; ++b) drumBar(s, verseBar + b, floorKick, b == 7 ? snareFill : backbeat, offHats);

    // Chorus: higher line, driving bass, sixteenth arpeggios.
    crash(s, chorusBar);
    s.line(leadChannel, chorusBar * stepsPerBar, chorusLead, 127);
    bassPart(s, bassChannel, chorusBar, chorusChords, drivingBass, 124);
    arpPart(s, arpChannel, chorusBar, chorusChords, eighthArp, 69, 96);
    padPart(s, padChannels, chorusBar, chorusChords, 90);
    for (int b = 0; b < 8; ++b)
        drumBar(s, chorusBar + b, b == 7 ? floorKick : pushKick, b == 7 ? snareFill : backbeat, offHats);

    // Break: keys and pad, long bass notes, hats only; a snare roll returns.
    s.program(leadChannel, breakBar * stepsPerBar, keysProgram);
    s.line(leadChannel, breakBar * stepsPerBar, breakLead, 118);
    bassPart(s, bassChannel, breakBar, breakChords, wholeBass, 116);
    padPart(s, padChannels, breakBar, breakChords, 96);
    for (int b = 0; b < 3; ++b) drumBar(s, breakBar + b, "x...............", noHits, offHats);
    drumBar(s, breakBar + 3, "x.......x.x.x.x.", snareRoll, noHits);

    // Second verse and chorus: as before, with the sixteenth arpeggio
    // carried into the verse.
    s.program(leadChannel, verse2Bar * stepsPerBar, leadProgram);
    crash(s, verse2Bar);
    s.line(leadChannel, verse2Bar * stepsPerBar, verseLead, 120);
    bassPart(s, bassChannel, verse2Bar, verseChords, drivingBass, 120);
    arpPart(s, arpChannel, verse2Bar, verseChords, eighthArp, 76, 96);
    padPart(s, padChannels, verse2Bar, verseChords, 90);
    for (int b = 0; b < 8; ++b) drumBar(s, verse2Bar + b, floorKick, b == 7 ? snareFill : backbeat, offHats);

    crash(s, chorus2Bar);
    s.line(leadChannel, chorus2Bar * stepsPerBar, chorusLead, 127);
    bassPart(s, bassChannel, chorus2Bar, chorusChords, drivingBass, 124);
    arpPart(s, arpChannel, chorus2Bar, chorusChords, upArp, 64, 96);
    padPart(s, padChannels, chorus2Bar, chorusChords, 90);
    for (int b = 0; b < 8; ++b) drumBar(s, chorus2Bar + b, pushKick, backbeat, offHats);

    // Turnaround: tom fill over the dominant, straight back into the intro.
    s.line(leadChannel, turnBar * stepsPerBar, turnLead, 124);
    bassPart(s, bassChannel, turnBar, turnChords, eighthBass, 120);
    arpPart(s, arpChannel, turnBar, turnChords, eighthArp, 64, 100);
    padPart(s, padChannels, turnBar, turnChords, 90);
    drumBar(s, turnBar, floorKick, backbeat, offHats);
    drumBar(s, turnBar + 1, "x.......x.......", "....x...........", "..x...x.........");
    s.drums(tomChannel, (turnBar + 1) * stepsPerBar, "........x.x.xxxx", tomPitch, 118, 2);
    (void)endBar;
}

}  // namespace song
