// SPDX-License-Identifier: MIT
#include "program/driver/voices.h"

#include "program/driver/driver_context.h"
#include "program/driver/opl_output.h"
#include "program/driver/opl_registers.h"
#include "program/driver/pitch_table.h"
#include "program/sound/cmf_format.h"

namespace driver {

namespace {

using sound::cmf::firstDrumChannel;
constexpr uint8_t highestNote = 127;
constexpr uint8_t highestBlock = 7;
constexpr uint16_t maxFnum = 1023;

// The bytes of an instrument record that the chip uses.
using sound::cmf::usedRecordBytes;
// Filled as raw bytes by copyFromFar, so the field order is the record's order. In each pair,
// index 0 is the modulator and 1 the carrier.
struct Instrument {
    uint8_t character[2], level[2], attackDecay[2], sustainRelease[2], waveform[2], feedback;
};
static_assert(sizeof(Instrument) == usedRecordBytes);

// Reads record `program` where it lies: in the song's block or the driver's own.
bool readInstrument(uint8_t program, Instrument& out) {
    // On false `out` is left unfilled; both callers then return before they write a register.
    if (program >= state.instrumentCount) return false;
    uint16_t at = static_cast<uint16_t>(program * instrumentRecordBytes);
    platform::FarPtr record = state.ownInstruments ? inBlock(static_cast<uint16_t>(defaultBankOffset + at))
                                                   : platform::farOffset(state.instruments, at);
    platform::copyFromFar(&out, record, usedRecordBytes);
    return true;
}

// Total level after velocity and volume: each step of attenuation is 0.75 dB.
uint8_t scaledLevel(uint8_t levelByte, uint8_t velocity) {
    // Level byte 0x4A at velocity 100 and full volume: 10 + (27 >> 3 = 3) + 0 = 13, so 0x4D is
    // written. A volume 20 below full adds 10 more.
    uint16_t attenuation = static_cast<uint16_t>((levelByte & levelMask) + ((127 - (velocity & 0x7F)) >> 3) +
                                                 ((fullVolume - state.volume) >> 1));
    // Without the limit a large sum would spill into the KSL bits, which must pass through
    // unchanged.
    if (attenuation > levelMask) attenuation = levelMask;
    return static_cast<uint8_t>((levelByte & ~levelMask) | attenuation);
}

// The carrier is always heard, so it always follows velocity and volume. The modulator follows
// them only in additive connection; otherwise its level shapes the timbre, and scaling it would
// change the tone.
void writeVoiceLevels(uint8_t v) {
    const Voice& voice = state.voices[v];
    uint8_t m = modulatorOffset[v];
    writeOpl(static_cast<uint8_t>(regLevel + m + carrierDistance), scaledLevel(voice.carrierLevel, voice.velocity));
    if (voice.connection & connectionAdditive) {
        writeOpl(static_cast<uint8_t>(regLevel + m), scaledLevel(voice.modulatorLevel, voice.velocity));
    }
}

// The carrier's level is only stored here, because it depends on the velocity: callers set
// voice.velocity and then call writeVoiceLevels. If the record can't be read, voice.program keeps
// its old value.
void loadVoiceInstrument(uint8_t v, uint8_t program) {
    Instrument ins;
    if (!readInstrument(program, ins)) return;
    Voice& voice = state.voices[v];
    uint8_t m = modulatorOffset[v];
    uint8_t c = static_cast<uint8_t>(m + carrierDistance);
    writeOpl(static_cast<uint8_t>(regCharacter + m), ins.character[0]);
    writeOpl(static_cast<uint8_t>(regCharacter + c), ins.character[1]);
    writeOpl(static_cast<uint8_t>(regAttackDecay + m), ins.attackDecay[0]);
    writeOpl(static_cast<uint8_t>(regAttackDecay + c), ins.attackDecay[1]);
    writeOpl(static_cast<uint8_t>(regSustainRelease + m), ins.sustainRelease[0]);
    writeOpl(static_cast<uint8_t>(regSustainRelease + c), ins.sustainRelease[1]);
    writeOpl(static_cast<uint8_t>(regWaveform + m), ins.waveform[0]);
    writeOpl(static_cast<uint8_t>(regWaveform + c), ins.waveform[1]);
    writeOpl(static_cast<uint8_t>(regFeedback + v), ins.feedback);
    voice.modulatorLevel = ins.level[0];
    voice.carrierLevel = ins.level[1];
    voice.connection = ins.feedback & connectionAdditive;
    // The modulator's level is the instrument's own unless it is heard.
    if (!(voice.connection & connectionAdditive)) writeOpl(static_cast<uint8_t>(regLevel + m), ins.level[0]);
    voice.program = program;
}

// One drum's operator takes the modulator half of its instrument record.
void loadDrumOperator(uint8_t op, uint8_t program, uint8_t velocity) {
    // No Voice field is updated, as the operator is only half of a voice whose other half may
    // serve another drum.
    Instrument ins;
    if (!readInstrument(program, ins)) return;
    writeOpl(static_cast<uint8_t>(regCharacter + op), ins.character[0]);
    writeOpl(static_cast<uint8_t>(regLevel + op), scaledLevel(ins.level[0], velocity));
    writeOpl(static_cast<uint8_t>(regAttackDecay + op), ins.attackDecay[0]);
    writeOpl(static_cast<uint8_t>(regSustainRelease + op), ins.sustainRelease[0]);
    writeOpl(static_cast<uint8_t>(regWaveform + op), ins.waveform[0]);
}

// Block and F-number of a note on a channel, after transposition, fine tune
// and bend, in 1/128 semitone.
void notePitch(uint8_t channel, uint8_t note, uint8_t& low, uint8_t& high) {
    const ChannelSettings& ch = state.channels[channel];
    // Note 69 without transposition, fine tune or bend gives 69 x 128 = 8,832 steps: octave 5
    // (octaveBlock 4), remainder 1,152, table value 4,640. That is above 4,092, so block 4 stays,
    // and (4,640 + 4) >> 3 = 580.
    int32_t steps = (static_cast<int32_t>(note) + state.transposition) * pitchStepsPerSemitone + ch.fineTune + ch.bend;
    if (steps < 0) steps = 0;
    if (steps > highestNote * pitchStepsPerSemitone) steps = highestNote * pitchStepsPerSemitone;
    // The table's F-number (times eight) is the one for block `octaveBlock`.
    int16_t octaveBlock = static_cast<int16_t>(steps / pitchStepsPerOctave) - 1;
    uint16_t eighths = fnumTable.fnumEighths[steps % pitchStepsPerOctave];
    // The lowest block that keeps the F-number within 10 bits is the finest.
    int16_t block = eighths <= 4 * maxFnum ? octaveBlock - 1 : octaveBlock;
    // The lowest octave asks for block -1 or -2. Note 0 has octaveBlock -1 and is played at block
    // 0 with a shift of 4: (2,759 + 8) >> 4 = 172.
    if (block < 0) block = 0;
    // Notes above block 7 (from MIDI 108) keep their pitch in a larger
    // F-number; past 10 bits the chip's highest pitch is the nearest it has.
    if (block > highestBlock) block = highestBlock;
    // Middle C (60) has table value 2,759 and moves from block 4 down to 3, so the shift is 2 and
    // the F-number 690 instead of 345, with half the rounding error.
    int16_t shift = static_cast<int16_t>(block - octaveBlock + 3);  // F-number = eighths / 2^shift, rounded
    uint32_t fnum = shift > 0 ? (eighths + (1u << (shift - 1))) >> shift : eighths;
    if (fnum > maxFnum) fnum = maxFnum;
    low = static_cast<uint8_t>(fnum);
    high = static_cast<uint8_t>((block << 2) | (fnum >> 8));
}

// The pitch bytes are kept in the voice without the key-on bit, so that keyOffVoice can send the
// high byte again as it is.
void writeVoicePitch(uint8_t v, bool keyed) {
    Voice& voice = state.voices[v];
    notePitch(voice.channel, voice.note, voice.frequencyLow, voice.frequencyHigh);
    writeOpl(static_cast<uint8_t>(regFrequencyLow + v), voice.frequencyLow);
    writeOpl(static_cast<uint8_t>(regKeyBlock + v), static_cast<uint8_t>(voice.frequencyHigh | (keyed ? keyOnBit : 0)));
}

// Rewriting the stored high byte drops only the key bit, so the release rings out at the note's
// own pitch. The age is left to the caller.
void keyOffVoice(uint8_t v) {
    Voice& voice = state.voices[v];
    voice.keyOn = 0;
    writeOpl(static_cast<uint8_t>(regKeyBlock + v), voice.frequencyHigh);
}

uint8_t melodicVoices() { return state.rhythmMode ? melodicVoicesInRhythmMode : oplVoices; }

// A voice already sounding this note, else the longest-released free voice,
// else the longest-held sounding one.
uint8_t chooseVoice(uint8_t channel, uint8_t note) {
    // Reusing the voice that already holds this note keeps one note from occupying two voices.
    uint8_t count = melodicVoices();
    for (uint8_t v = 0; v < count; ++v) {
        const Voice& voice = state.voices[v];
        if (voice.keyOn && voice.channel == channel && voice.note == note) return v;
    }
    uint8_t best = 0;
    // The difference is taken modulo 65,536: a counter of 2 and an age of 65,534 give 4.
    uint16_t bestAge = static_cast<uint16_t>(state.ageCounter - state.voices[0].age);  // wrap-proof
    bool bestFree = !state.voices[0].keyOn;
    for (uint8_t v = 1; v < count; ++v) {
        const Voice& voice = state.voices[v];
        bool isFree = !voice.keyOn;
        uint16_t age = static_cast<uint16_t>(state.ageCounter - voice.age);
        // A free voice beats any sounding one whatever their ages; among equals the greater age
        // wins, and a tie keeps the lower voice number.
        if ((isFree && !bestFree) || (isFree == bestFree && age > bestAge)) {
            best = v;
            bestAge = age;
            bestFree = isFree;
        }
    }
    return best;
}

// Valid only for channels 11 to 15, so callers ask isDrum first. Channel 13 gives index 2, the
// tom.
uint8_t drumKey(uint8_t channel) {
    constexpr uint8_t keys[5] = {drumBassKey, drumSnareKey, drumTomKey, drumCymbalKey, drumHiHatKey};
    return keys[channel - firstDrumChannel];
}

void writeRhythm() {
    writeOpl(regRhythm, static_cast<uint8_t>((state.rhythmMode ? rhythmEnable : 0) | state.drumKeys));
}

void drumOn(uint8_t channel, uint8_t note, uint8_t velocity) {
    uint8_t key = drumKey(channel);
    uint8_t program = state.channels[channel].program;
    uint8_t pitchVoice = tomCymbalVoice;
    switch (key) {
        case drumBassKey:
            // The bass drum alone uses a whole voice, so it takes the full record and the normal
            // level path.
            loadVoiceInstrument(bassDrumVoice, program);
            state.voices[bassDrumVoice].velocity = velocity;
            writeVoiceLevels(bassDrumVoice);
            pitchVoice = bassDrumVoice;
            break;
        case drumSnareKey:
            loadDrumOperator(snareOperator, program, velocity);
            pitchVoice = snareHiHatVoice;
            break;
        case drumHiHatKey:
            loadDrumOperator(hiHatOperator, program, velocity);
            pitchVoice = snareHiHatVoice;
            break;
        case drumTomKey: loadDrumOperator(tomOperator, program, velocity); break;
        default: loadDrumOperator(cymbalOperator, program, velocity); break;
    }
    // The voice is borrowed to carry the drum's channel and note to notePitch. Snare and hi-hat
    // share voice 7, tom and cymbal voice 8, so the latest hit sets the pitch for both.
    Voice& voice = state.voices[pitchVoice];
    voice.channel = channel;
    voice.note = note;
    voice.keyOn = 0;
    voice.program = noProgram;  // its operators now hold drum settings
    // Written unkeyed: in rhythm mode the key bits in BDh start the drums, not the voice's own.
    writeVoicePitch(pitchVoice, false);
    // A drum sounds on the rising edge of its key bit.
    state.drumKeys = static_cast<uint8_t>(state.drumKeys & ~key);
    // The other drums' bits are the same in both writes, so a drum still held is not struck again.
    writeRhythm();
    state.drumKeys = static_cast<uint8_t>(state.drumKeys | key);
    writeRhythm();
}

// With rhythm mode off, channels 11 to 15 play melody like the rest.
bool isDrum(uint8_t channel) { return state.rhythmMode && channel >= firstDrumChannel; }

}  // namespace

void noteOn(uint8_t channel, uint8_t note, uint8_t velocity) {
    if (velocity == 0) {
        noteOff(channel, note);
        return;
    }
    // Tested after the velocity 0 case, so a note still ends when its channel was switched off
    // while it sounded.
    if (!state.channelTable[channel]) return;
    if (isDrum(channel)) {
        drumOn(channel, note, velocity);
        return;
    }
    uint8_t v = chooseVoice(channel, note);
    Voice& voice = state.voices[v];
    // The key bit has to fall before it rises again, or the envelope would not restart.
    if (voice.keyOn) keyOffVoice(v);
    uint8_t program = state.channels[channel].program;
    // A voice that already holds the program skips the load and its nine or ten slow register
    // writes.
    if (voice.program != program) loadVoiceInstrument(v, program);
    voice.channel = channel;
    voice.note = note;
    voice.velocity = velocity;
    voice.keyOn = 1;
    voice.age = ++state.ageCounter;
    // Level and pitch are in place before the key-on bit, which goes out in the last write, so the
    // attack starts with the right settings.
    writeVoiceLevels(v);
    writeVoicePitch(v, true);
}

void noteOff(uint8_t channel, uint8_t note) {
    if (isDrum(channel)) {
        uint8_t key = drumKey(channel);
        // A drum whose bit is already clear needs no register write.
        if (state.drumKeys & key) {
            state.drumKeys = static_cast<uint8_t>(state.drumKeys & ~key);
            writeRhythm();
        }
        return;
    }
    for (uint8_t v = 0; v < melodicVoices(); ++v) {
        Voice& voice = state.voices[v];
        if (voice.keyOn && voice.channel == channel && voice.note == note) {
            keyOffVoice(v);
            voice.age = ++state.ageCounter;  // released now: the last to be reused
        }
    }
}

void allNotesOff(uint8_t channel) {
    for (uint8_t v = 0; v < melodicVoices(); ++v) {
        Voice& voice = state.voices[v];
        if (voice.keyOn && voice.channel == channel) {
            keyOffVoice(v);
            voice.age = ++state.ageCounter;  // released now, as by a note off
        }
    }
}

void programChange(uint8_t channel, uint8_t program) {
    // An ignored number leaves the channel's former program in force. With 16 instruments, 0 to 15
    // are accepted.
    if (program < state.instrumentCount) state.channels[channel].program = program;
}

void setRhythmMode(bool on) {
    // Repeating the current mode must not cut drums that are sounding.
    if (on == (state.rhythmMode != 0)) return;
    if (on) {
        // Voices 6 to 8 are keyed off before the mode changes; afterwards melodicVoices() is 6 and
        // a note off would no longer reach them.
        for (uint8_t v = melodicVoicesInRhythmMode; v < oplVoices; ++v) {
            if (state.voices[v].keyOn) keyOffVoice(v);
            state.voices[v].program = noProgram;
        }
    }
    state.rhythmMode = on ? 1 : 0;
    // Cleared before the write, so no drum starts on entry and none stays keyed on exit.
    state.drumKeys = 0;
    writeRhythm();
    if (!on) {
        // Drum hits have overwritten these operators, so the next melodic note must load its
        // instrument.
        for (uint8_t v = melodicVoicesInRhythmMode; v < oplVoices; ++v) state.voices[v].program = noProgram;
    }
}

void refreshChannelPitch(uint8_t channel) {
    for (uint8_t v = 0; v < melodicVoices(); ++v) {
        // The key bit stays set, so the pitch moves without a new attack. Released voices ring out
        // at their old pitch.
        if (state.voices[v].keyOn && state.voices[v].channel == channel) writeVoicePitch(v, true);
    }
}

void refreshLevels() {
    for (uint8_t v = 0; v < melodicVoices(); ++v) {
        // Voices not keyed need nothing here, as noteOn writes the levels with the volume of that
        // moment.
        if (state.voices[v].keyOn) writeVoiceLevels(v);
    }
}

void silenceVoices() {
    // All nine voices are written whatever their keyOn says, and in either mode.
    for (uint8_t v = 0; v < oplVoices; ++v) keyOffVoice(v);
    if (state.drumKeys) {
        state.drumKeys = 0;
        writeRhythm();
    }
}

void cutVoices() {
    // A key-off alone lets each note ring out at its instrument's release
    // rate, which can take seconds; level and release go first so that the
    // key-off ends the sound within a few samples.
    for (uint8_t op : allOperatorOffsets) {
        writeOpl(static_cast<uint8_t>(regLevel + op), silentLevel);
        writeOpl(static_cast<uint8_t>(regSustainRelease + op), fastestRelease);
    }
    silenceVoices();
    // The release rates and levels on the chip no longer match any instrument. Were the programs
    // kept, noteOn would skip the load and play with these cut-off settings.
    forgetVoicePrograms();
}

void forgetVoicePrograms() {
    for (uint8_t v = 0; v < oplVoices; ++v) state.voices[v].program = noProgram;
}

}  // namespace driver
