// SPDX-License-Identifier: MIT
// Which of the nine voices a new note takes: a free one, the one released
// longest ago, so that the notes released last ring out their release; when
// every voice is held, the one held longest.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/on_machine/driver/driver_rig.h"

namespace {

using driver_test::DriverRig;
using driver_test::makeCmf;
using driver_test::plainInstrument;
using machine::nsPerMillisecond;

// The note each keyed voice plays, read back from its pitch registers.
std::map<int, int> keyedNotes(DriverRig& rig) {
    std::map<int, int> notes;  // voice -> MIDI note
    for (uint8_t v = 0; v < 9; ++v) {
        DriverRig::VoicePitch p = rig.voicePitch(v);
        if (p.keyed) notes[v] = static_cast<int>(std::lround(69 + 12 * std::log2(p.hz / 440.0)));
    }
    return notes;
}

int voiceOf(const std::map<int, int>& notes, int note) {
    for (const auto& [voice, n] : notes)
        if (n == note) return voice;
    return -1;
}

struct Event {
    uint8_t delta;  // ticks after the event before
    uint8_t status, first, second;
};

struct Case {
    const char* what;
    std::vector<Event> chord;  // fills the nine voices
    std::vector<Event> after;  // releases at different times, then new notes
    // New note -> the note of the chord whose voice it must take.
    std::vector<std::pair<int, int>> takes;
};

std::vector<Event> nineNotes(uint8_t channelOfLastFour) {
    std::vector<Event> e;
    for (uint8_t n = 60; n < 69; ++n)
        e.push_back({0, static_cast<uint8_t>(0x90 | (n < 65 ? 0 : channelOfLastFour)), n, 0x7F});
    return e;
}

TEST(DriverVoices, ANewNoteTakesTheVoiceReleasedLongestAgo) {
    const Case cases[] = {
        {"three releases, three new notes",
         nineNotes(0),
         {{5, 0x80, 64, 0},
          {5, 0x80, 61, 0},
          {5, 0x80, 67, 0},
          {5, 0x90, 72, 0x7F},
          {5, 0x90, 73, 0x7F},
          {5, 0x90, 74, 0x7F}},
         {{72, 64}, {73, 61}, {74, 67}}},
        {"a release by velocity 0, then the held notes in the order they began",
         nineNotes(0),
         {{5, 0x90, 66, 0},
          {5, 0x80, 62, 0},
          {5, 0x90, 72, 0x7F},
          {5, 0x90, 73, 0x7F},
          {5, 0x90, 74, 0x7F},
          {5, 0x90, 75, 0x7F}},
         {{72, 66}, {73, 62}, {74, 60}, {75, 61}}},
        {"all notes off counts as a release at its time",
         nineNotes(1),
         {{5, 0x80, 61, 0}, {5, 0xB1, 0x7B, 0}, {5, 0x90, 72, 0x7F}, {5, 0x90, 73, 0x7F}},
         // 65 to 68 are released together; the lowest voice is stamped first.
         {{72, 61}, {73, 65}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverRig rig;
        ASSERT_EQ(rig.start(), 1);
        std::vector<uint8_t> music;
        for (const Event& e : c.chord) music.insert(music.end(), {e.delta, e.status, e.first, e.second});
        // Ticks for the chord to sound before the first release.
        music.push_back(10);
        for (size_t i = 0; i < c.after.size(); ++i) {
            const Event& e = c.after[i];
            if (i > 0) music.push_back(e.delta);
            music.insert(music.end(), {e.status, e.first, e.second});
        }
        music.insert(music.end(), {0x7F, 0xFF, 0x2F, 0x00});
        rig.playSong(rig.placeAtSegmentEnd(makeCmf({plainInstrument()}, music), driver_test::songSegment));
        rig.run(50 * nsPerMillisecond);
        const std::map<int, int> chord = keyedNotes(rig);
        ASSERT_EQ(chord.size(), 9u);
        rig.run(1000 * nsPerMillisecond);
        const std::map<int, int> now = keyedNotes(rig);
        for (const auto& [newNote, oldNote] : c.takes) {
            EXPECT_EQ(voiceOf(now, newNote), voiceOf(chord, oldNote))
                << "note " << newNote << " should take the voice that played " << oldNote;
        }
    }
}

}  // namespace
