// SPDX-License-Identifier: MIT
// The nine OPL2 voices shared out among the sixteen MIDI channels, and the
// five drums of rhythm mode.
#pragma once

#include <cstdint>

namespace driver {

// Velocity 0 is a note off.
void noteOn(uint8_t channel, uint8_t note, uint8_t velocity);
void noteOff(uint8_t channel, uint8_t note);
void allNotesOff(uint8_t channel);
// Takes effect at the channel's next note; a number beyond the instrument
// count is ignored.
void programChange(uint8_t channel, uint8_t program);
// MIDI channels 11 to 15 (from 0) become bass drum, snare, tom, cymbal and
// hi-hat on voices 6 to 8; melody keeps voices 0 to 5.
void setRhythmMode(bool on);
// Re-sends the pitch of the channel's sounding notes (fine tune or bend moved).
void refreshChannelPitch(uint8_t channel);
// Re-sends the output level of every voice (the volume moved).
void refreshLevels();
// Keys off every voice and drum; rhythm mode stays as it is.
void silenceVoices();
// Cuts every voice and drum off at once: each operator at its lowest level
// with the fastest release, then keyed off, so the chip is silent within about
// a millisecond. Each voice loads its instrument afresh at its next note.
void cutVoices();
// Forgets which instrument each voice holds (the instruments changed).
void forgetVoicePrograms();

}  // namespace driver
