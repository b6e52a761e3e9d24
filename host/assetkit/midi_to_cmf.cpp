// SPDX-License-Identifier: MIT
#include "host/assetkit/midi_to_cmf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "host/assetkit/cmf_bytes.h"
#include "host/assetkit/gm_bank.h"
#include "host/assetkit/midi_file.h"

namespace assetkit {
namespace {

using namespace sound::cmf;

// Turns a MIDI file, already read into one time-ordered event list, into the bytes of a CMF song,
// with a report of what was kept and lost. `convertMidiToCmf` picks the song's clock, and
// `Converter::run` plays the events in order against a model of the driver's voices, channels and
// programs, appending CMF events and instrument records as it goes. `encode` then writes header,
// instruments and events, and `describe` puts the converter's counts into words. A `Converter`
// gathers state over its single run, so each conversion needs a new one, after which its public
// results are read. When the song overfills its slot, shorter conversions are tried to find how
// many seconds would fit.
constexpr uint8_t ccDataEntry = 6, ccVolume = 7, ccExpression = 11, ccDataEntryFine = 38, ccSustain = 64,
                  ccNrpnFine = 98, ccNrpn = 99, ccRpnFine = 100, ccRpn = 101, ccAllSoundOff = 120,
                  ccResetControllers = 121, ccAllNotesOff = 123;
// Parameter numbers of 14 bits, coarse half above fine half. 0x3FFF (127 and 127) is MIDI's "no
// parameter selected", so data entry before a selection changes nothing.
constexpr int rpnNone = 0x3FFF, rpnBendRange = 0;
constexpr int midiDrumChannel = 9;
// The OPL2 has nine two-operator voices. Rhythm mode takes three of them for its five drums, which
// leaves six for melody.
constexpr int oplVoices = 9, melodicVoicesWithRhythm = 6;
// 86,400 seconds at 1,000 ticks a second are 86.4 million ticks, well below the 268,435,455 that a
// 28-bit delta time can hold.
constexpr int longestSongSeconds = 24 * 3600;
// The wheel runs from 0 to 16383 with rest at 8192, so it reaches 8192 down but only 8191 up.
constexpr int bendCentre = 0x2000, bendTop = 0x3FFF;
constexpr double driverBendSemitones = 2;

// The driver attenuates by (127 - velocity) / 8 steps of 0.75 dB: velocity
// 127 - 8s gives s steps, 0 to 15. Each quieter copy of an instrument starts
// 16 steps lower, so copies 0 to 3 reach 63 steps, the chip's whole range.
constexpr double dbPerStep = 0.75;
constexpr int stepsPerCopy = 16, levelCopies = 4, quietestSteps = 63;

// How much quieter the drums play than their sounds' own levels, in steps,
// to stand against the melody as they do in a General MIDI rendering
// (scripts/song_bench.sh measures it): rhythm mode's noise drums are about
// 3 dB too loud at the GENMIDI levels.
constexpr int rhythmDrumTrimSteps = 4, melodicDrumTrimSteps = 0;

// A General MIDI synthesiser's curve for velocity, volume and expression.
double gmAttenuationDb(int value) { return 40 * std::log10(127.0 / value); }

// `tick` counts the song's clock from its start; `encode` makes the delta times. Events with one
// data byte, such as program changes, carry 0 in `data2`, which is not written.
struct CmfEvent {
    uint32_t tick;
    uint8_t status, data1, data2;
};

// One note keyed on in a melodic voice. A note-off in the file names `key`, while the driver must
// be sent the `note` that was keyed on, and the two can differ, so both are kept.
struct Sounding {
    int midiChannel;
    uint8_t key;   // as the file has it
    uint8_t note;  // as it was sent
    int cmfChannel;
    uint32_t since;
    bool percussion;
};

// What the file has set on one MIDI channel so far. Volume, expression and program are only stored
// here and take effect at the next note-on; notes already sounding keep their level and sound.
struct ChannelState {
    int cmfChannel = -1;  // not yet given one
    int program = 0;
    int volume = 127, expression = 127;  // velocities stand as written until the file sets them
    bool pedal = false;
    std::set<uint8_t> held;  // keys released while the pedal holds them
    int rpn = rpnNone;
    double bendRange = driverBendSemitones;
    int bend = bendCentre;
    uint32_t notes = 0;
    std::set<int> programsPlayed;
};

// Counts of what the song loses, for the report. Several of them start from the reader's own
// counts in `run` and grow with what the converter itself leaves out.
struct Dropped {
    uint32_t overVoices = 0, cutShort = 0, noDrum = 0, noChannel = 0, controllers = 0, drumChannelEvents = 0,
             aftertouch = 0, sysex = 0, silent = 0, bendsStopped = 0, noInstrumentRoom = 0, drumsLeftOut = 0,
             afterKept = 0;
    std::set<int> controllerNumbers, drumKeys;
};

// An instrument of the song: a bank sound (a program, a percussion key, or a
// key as a rhythm-mode drum) at one of its level copies.
struct InstrumentKey {
    // The kind keeps equal numbers apart: program 40 and percussion key 40 are different sounds
    // and need separate records.
    int kind;  // 0 program, 1 percussion key, 2 rhythm-mode drum key
    int index;
    int copy;
    bool operator<(const InstrumentKey& o) const {
        return std::tie(kind, index, copy) < std::tie(o.kind, o.index, o.copy);
    }
};

// Works on its own copy of the record, so the bank's sound stays as it is. The low six bits of a
// level byte are attenuation, where more is quieter, and the upper two are kept: 0x4A lowered by
// 16 steps becomes 0x5A. The sum stops at 0x3F so that it cannot spill into those upper bits.
FmRecord quieter(FmRecord r, int steps, bool heardOnModulatorOnly) {
    auto lower = [steps](uint8_t& level) {
        int total = std::min((level & 0x3F) + steps, 0x3F);
        level = static_cast<uint8_t>((level & 0xC0) | total);
    };
    if (heardOnModulatorOnly) {
        lower(r[modulatorLevel]);
        return r;
    }
    // In the usual connection the modulator only shapes the carrier's tone, so lowering it would
    // change the timbre instead of the loudness.
    lower(r[carrierLevel]);
    if (r[feedbackConnection] & 1) lower(r[modulatorLevel]);  // both operators heard
    return r;
}

class Converter {
public:
    // The MIDI file is held by reference and must outlive the converter, while the options are
    // copied.
    Converter(const MidiFile& midi, int clock, const SongOptions& options)
        : midi_(midi), clock_(clock), options_(options) {}

    void run() {
        const bool cut = options_.keepSeconds > 0;
        // Whether rhythm mode is on has to be settled before the first event, because the voice
        // limit and the number of melodic channels depend on it. It is switched on only when a
        // drum hit with a sound falls within the kept part; otherwise the melody keeps all nine
        // voices.
        if (options_.drums == DrumMode::rhythm) {
            for (const MidiEvent& e : midi_.events) {
                Drum drum;
                if (cut && e.seconds >= options_.keepSeconds) break;
                rhythm_ = rhythm_ || ((e.status & 0xF0) == noteOnEvent && e.data2 > 0 &&
                                      (e.status & 0x0F) == midiDrumChannel && drumForKey(e.data1, drum));
            }
            // Emitted first at tick 0, and the stable sort in `encode` leaves it ahead of every
            // note at that tick.
            if (rhythm_) emit(0, controllerEvent, controllerRhythm, 1);
        }
        const bool cutHere = cut && midi_.endSeconds > options_.keepSeconds;
        // The song ends at the cut or at the file's own end, whichever comes first. Kept events
        // lie no later than that moment and are rounded the same way, so none gets a tick beyond
        // `endTick_`.
        endTick_ = static_cast<uint32_t>(std::llround((cutHere ? options_.keepSeconds : midi_.endSeconds) * clock_));
        dropped_.afterKept = midi_.notesAfterKept;
        dropped_.sysex = midi_.sysex;
        dropped_.aftertouch = midi_.aftertouch;
        for (const auto& [number, count] : midi_.otherControllers) {
            dropped_.controllers += count;
            dropped_.controllerNumbers.insert(number);
        }
        for (const MidiEvent& e : midi_.events) {
            // The reader has already applied the caller's own limit. This test matters for the
            // shorter trials of `convertMidiToCmf`, which reuse the same event list with an
            // earlier cut.
            if (cut && e.seconds >= options_.keepSeconds) {
                if ((e.status & 0xF0) == noteOnEvent && e.data2 > 0) ++dropped_.afterKept;
                continue;
            }
            // Each tick is rounded from the absolute time, not from the gap to the previous event,
            // so rounding errors do not add up over the song.
            uint32_t tick = static_cast<uint32_t>(std::llround(e.seconds * clock_));
            int ch = e.status & 0x0F;
            if (ch == midiDrumChannel && options_.drums == DrumMode::rhythm) rhythmEvent(tick, e);
            else channelEvent(tick, ch, e);
        }
        while (!active_.empty()) keyOff(endTick_, active_.front());
        // Rhythm drums are not in `active_`, so the loop above does not end them.
        for (int d = 0; d < rhythmDrums; ++d)
            if (drumOwner_[d] >= 0) emit(endTick_, static_cast<uint8_t>(noteOnEvent | (firstDrumChannel + d)), drumNote_[d], 0);
    }

    std::vector<CmfEvent> events;
    std::vector<FmRecord> instruments;
    const Dropped& dropped() const { return dropped_; }
    bool rhythm() const { return rhythm_; }
    uint32_t endTick() const { return endTick_; }
    const ChannelState& channel(int ch) const { return channels_[ch]; }
    uint32_t drumNotes[rhythmDrums] = {};
    uint32_t notesPlayed = 0, percussionNotes = 0;
    uint16_t channelsUsed = 0;  // bit per CMF channel
    std::set<InstrumentKey> soundsUsed;

private:
    // Events are collected with absolute ticks, and each one marks its CMF channel as used for the
    // header.
    void emit(uint32_t tick, uint8_t status, uint8_t d1, uint8_t d2) {
        events.push_back({tick, status, d1, d2});
        channelsUsed = static_cast<uint16_t>(channelsUsed | 1u << (status & 0x0F));
    }

    int voiceLimit() const { return rhythm_ ? melodicVoicesWithRhythm : oplVoices; }
    int cmfChannels() const { return rhythm_ ? firstDrumChannel : channels; }

    // The attenuation of a note in 0.75 dB steps; -1 when it is silent.
    int noteSteps(const ChannelState& c, uint8_t velocity, int trim) const {
        // Zero has no finite attenuation, so silence is reported apart. The velocity is above 0
        // here, because a note-on with velocity 0 is handled as a note-off before this point.
        if (c.volume == 0 || c.expression == 0) return -1;
        // The three attenuations add up in decibels. Velocity 100 at full volume and expression
        // gives 4.15 dB, or 6 steps; velocity 64 gives 11.9 dB, or 16 steps.
        double db = gmAttenuationDb(velocity) + gmAttenuationDb(c.volume) + gmAttenuationDb(c.expression);
        return std::min(static_cast<int>(std::lround(db / dbPerStep)) + trim, quietestSteps);
    }

    // The CMF program of `sound` at the copy that holds `steps`, and the
    // velocity that gives the rest; false when the song has no room left for
    // another instrument.
    bool instrumentFor(int kind, int index, const FmRecord& record, bool modulatorOnly, int steps, uint8_t& program,
                       uint8_t& velocity) {
        // Splits the steps between a quieter copy and the velocity. 6 steps give copy 0 and
        // velocity 79; 16 give copy 1 and velocity 127; 63 give copy 3 and velocity 7.
        int copy = std::min(steps / stepsPerCopy, levelCopies - 1);
        int rest = std::min(steps - copy * stepsPerCopy, stepsPerCopy - 1);
        velocity = static_cast<uint8_t>(127 - 8 * rest);
        InstrumentKey key{kind, index, copy};
        auto found = programs_.find(key);
        if (found == programs_.end()) {
            if (instruments.size() >= 255) return false;  // the driver keeps the count's low byte
            // The program number is the record's index in `instruments`. Copies are made only when
            // a note first needs them, and none is removed, so numbers already written into events
            // stay valid.
            found = programs_.emplace(key, static_cast<uint8_t>(instruments.size())).first;
            instruments.push_back(quieter(record, copy * stepsPerCopy, modulatorOnly));
            // Stored with copy 0 whichever copy was made, so a sound used at several levels counts
            // once in the report.
            soundsUsed.insert({kind, index, 0});
        }
        program = found->second;
        return true;
    }

    void sendProgram(uint32_t tick, int cmfChannel, uint8_t program) {
        // The program depends on loudness as well as on sound, so a channel can need a new one
        // between two notes of the same instrument. It is sent only when it differs from the
        // channel's last one.
        if (programSent_[cmfChannel] == program) return;
        emit(tick, static_cast<uint8_t>(programEvent | cmfChannel), program, 0);
        programSent_[cmfChannel] = program;
    }

    // Gives MIDI channel `ch` a CMF channel; false when none is left.
    bool claimChannel(int ch) {
        // CMF channels are handed out in order of first use and are not given back. With rhythm
        // mode on, the ones from `firstDrumChannel` up stay reserved for the drums.
        ChannelState& c = channels_[ch];
        if (c.cmfChannel >= 0) return true;
        if (nextCmfChannel_ >= cmfChannels()) return false;
        c.cmfChannel = nextCmfChannel_++;
        return true;
    }

    // The pointer leads into `active_` and is valid only until a note is added or removed.
    Sounding* findSounding(int ch, uint8_t key) {
        for (Sounding& s : active_)
            if (s.midiChannel == ch && s.key == key) return &s;
        return nullptr;
    }

    // `s` must be an element of `active_`, since its index is computed from its address, and it
    // must not be used after the call. The note ends as a note-on with velocity 0, which lets
    // `encode` leave out the status byte when it follows a note-on of the same channel.
    void keyOff(uint32_t tick, const Sounding& s) {
        emit(tick, static_cast<uint8_t>(noteOnEvent | s.cmfChannel), s.note, 0);
        // A key struck again under the pedal must not still count as released, or lifting the
        // pedal would end the new note.
        channels_[s.midiChannel].held.erase(s.key);
        active_.erase(active_.begin() + (&s - active_.data()));
    }

    // Makes room for a note at `tick` when every voice is taken. A percussion
    // sound that has rung for a quarter of a second has mostly died away: its
    // voice goes first. Else the note that began longest ago is cut short, so
    // a melody keeps sounding over held chords; when all of them began at this
    // very tick (one chord), the new note is dropped, unless it is a drum
    // hit, which a listener misses more than one note of a chord.
    bool voiceFor(uint32_t tick, bool percussion) {
        if (static_cast<int>(active_.size()) < voiceLimit()) return true;
        // At 120 ticks a second this is 30 ticks. Events arrive in time order, so `tick - s.since`
        // below cannot go under zero.
        const uint32_t rung = static_cast<uint32_t>(clock_ / 4);
        for (const Sounding& s : active_) {
            if (s.percussion && tick - s.since >= rung) {
                keyOff(tick, s);
                return true;
            }
        }
        // `active_` is ordered by start, so its front is the oldest note. If even that one began
        // at this tick, all of them did.
        const Sounding* victim = &active_.front();
        if (victim->since >= tick) {
            victim = nullptr;
            // The loop runs down to the front without stopping, so the melodic note keyed on first
            // is the one chosen. For a melodic newcomer it does not run at all, and the note is
            // dropped.
            for (size_t i = active_.size(); percussion && i-- > 0;)
                if (!active_[i].percussion) victim = &active_[i];
            if (victim == nullptr) {
                ++dropped_.overVoices;
                return false;
            }
        }
        ++dropped_.cutShort;
        keyOff(tick, *victim);
        return true;
    }

    void releaseKeys(uint32_t tick, int ch, const std::set<uint8_t>& which) {
        // `keyOff` erases from the channel's `held` set, so the keys are copied before the loop;
        // walking that set directly would step from an erased element.
        std::vector<uint8_t> keys(which.begin(), which.end());
        for (uint8_t k : keys)
            if (Sounding* s = findSounding(ch, k)) keyOff(tick, *s);
    }
    void releaseAll(uint32_t tick, int ch) {
        // Runs from the back because `keyOff` removes the element, which shifts only those behind
        // it. The pedal does not hold these notes.
        for (size_t i = active_.size(); i-- > 0;)
            if (active_[i].midiChannel == ch) keyOff(tick, active_[i]);
    }

    void noteOn(uint32_t tick, int ch, uint8_t key, uint8_t velocity) {
        ChannelState& c = channels_[ch];
        const bool drums = ch == midiDrumChannel;
        if (drums && options_.drums == DrumMode::off) {
            ++dropped_.drumsLeftOut;
            return;
        }
        const GmSound* sound = drums ? percussionSound(key) : &programSound(c.program);
        if (sound == nullptr) {
            ++dropped_.noDrum;
            dropped_.drumKeys.insert(key);
            return;
        }
        // Sound, loudness and channel are checked before any voice is freed, so a note that fails
        // one of these checks does not cut another short.
        const int steps = noteSteps(c, velocity, drums ? melodicDrumTrimSteps : 0);
        if (steps < 0) {
            ++dropped_.silent;
            return;
        }
        if (!claimChannel(ch)) {
            ++dropped_.noChannel;
            return;
        }
        const uint8_t note = sound->noteFor(key);
        // The same key again, or another key on the same note (the driver
        // would take both for one): the sounding one ends first.
        bool freed = false;
        // Compares CMF channel and sent note as well as the key, since two percussion keys can
        // share one note. Ending such a note frees a voice, so `voiceFor` is then not asked.
        for (size_t i = active_.size(); i-- > 0;) {
            if (active_[i].cmfChannel == c.cmfChannel && (active_[i].key == key || active_[i].note == note)) {
                keyOff(tick, active_[i]);
                freed = true;
            }
        }
        if (!freed && !voiceFor(tick, drums)) return;
        uint8_t program, level;
        if (!instrumentFor(drums ? 1 : 0, drums ? key : c.program, sound->record, false, steps, program, level)) {
            ++dropped_.noInstrumentRoom;
            return;
        }
        // The program has to precede the note it is meant for; both carry the same tick and keep
        // this order through the sort.
        sendProgram(tick, c.cmfChannel, program);
        emit(tick, static_cast<uint8_t>(noteOnEvent | c.cmfChannel), note, level);
        // Appending keeps `active_` oldest first, which `voiceFor` relies on.
        active_.push_back({ch, key, note, c.cmfChannel, tick, drums});
        ++c.notes;
        ++notesPlayed;
        if (drums) ++percussionNotes;
        else c.programsPlayed.insert(c.program);
    }

    void noteOff(uint32_t tick, int ch, uint8_t key) {
        ChannelState& c = channels_[ch];
        Sounding* s = findSounding(ch, key);
        if (s == nullptr) return;  // a note dropped or already ended
        // A held note stays in `active_` and still takes up a voice, so it can be cut short before
        // the pedal is lifted.
        if (c.pedal) c.held.insert(key);
        else keyOff(tick, *s);
    }

    // A drum of rhythm mode: the key's own sound on the drum's channel.
    void rhythmEvent(uint32_t tick, const MidiEvent& e) {
        uint8_t kind = e.status & 0xF0;
        ChannelState& c = channels_[midiDrumChannel];
        // Controllers on the drum channel take the common path, so its volume and expression reach
        // `noteSteps` below.
        if (kind != noteOnEvent && kind != noteOffEvent) return channelEvent(tick, midiDrumChannel, e);
        Drum drum;
        const bool on = kind == noteOnEvent && e.data2 > 0;
        if (!drumForKey(e.data1, drum)) {
            if (on) {
                ++dropped_.noDrum;
                dropped_.drumKeys.insert(e.data1);
            }
            return;
        }
        const int d = static_cast<int>(drum);
        const int cmfChannel = firstDrumChannel + d;
        const uint8_t status = static_cast<uint8_t>(noteOnEvent | cmfChannel);
        if (!on) {
            // Only the key that struck the drum last ends it.
            if (drumOwner_[d] == e.data1) {
                emit(tick, status, drumNote_[d], 0);
                drumOwner_[d] = -1;
            }
            return;
        }
        // Velocity 127 at full volume gives 0 dB and so plays at the 4 trim steps. Stronger hits
        // than that do not exist, so the trim is lost to no clamp at the loud end.
        const int steps = noteSteps(c, e.data2, rhythmDrumTrimSteps);
        if (steps < 0) {
            ++dropped_.silent;
            return;
        }
        uint8_t program, level;
        // Except for the bass drum, these drums sound through a single operator whose level sits
        // in the record's modulator part, so only that part is lowered. The key alone identifies
        // the sound, as the drum follows from it.
        if (!instrumentFor(2, e.data1, rhythmRecord(e.data1, drum), drum != Drum::bass, steps, program, level)) {
            ++dropped_.noInstrumentRoom;
            return;
        }
        sendProgram(tick, cmfChannel, program);
        // Remembered so that the later note-off carries the same note as this hit.
        drumNote_[d] = rhythmNote(e.data1, drum);
        emit(tick, status, drumNote_[d], level);
        drumOwner_[d] = e.data1;
        ++drumNotes[d];
        ++notesPlayed;
        ++percussionNotes;
    }

    void sendBend(uint32_t tick, int ch) {
        ChannelState& c = channels_[ch];
        // Rescales the wheel from the file's bend range to the driver's fixed one. With a range of
        // 12 semitones, a wheel 1000 above centre becomes 6000 above it: 14192, sent as 112 (low
        // seven bits) and 110. A wheel 2000 above would need 12000 and stops at 16383.
        double scaled = (c.bend - bendCentre) * c.bendRange / driverBendSemitones;
        if (scaled > bendTop - bendCentre || scaled < -bendCentre) ++dropped_.bendsStopped;
        int value = std::clamp(static_cast<int>(std::lround(bendCentre + scaled)), 0, bendTop);
        // A bend can come before the channel's first note, so it claims a CMF channel itself.
        if (claimChannel(ch))
            emit(tick, static_cast<uint8_t>(pitchBendEvent | c.cmfChannel), static_cast<uint8_t>(value & 0x7F),
                 static_cast<uint8_t>(value >> 7));
    }

    void dataEntry(uint32_t tick, int ch, uint8_t number, uint8_t value) {
        ChannelState& c = channels_[ch];
        if (c.rpn != rpnBendRange) {
            ++dropped_.controllers;
            dropped_.controllerNumbers.insert(number);
            return;
        }
        // The coarse controller sets whole semitones and the fine one cents, each leaving the
        // other's part alone: from 2.5, a coarse 12 gives 12.5, and a fine 25 then gives 12.25.
        // Rounding the cents removes the small error left by the subtraction.
        double semitones = std::floor(c.bendRange), cents = std::round((c.bendRange - semitones) * 100);
        if (number == ccDataEntry) semitones = value;
        else cents = std::min<int>(value, 99);
        c.bendRange = semitones + cents / 100;
        // A wheel already off centre means a different pitch under the new range, so it is sent
        // again.
        if (c.bend != bendCentre) sendBend(tick, ch);
    }

    void channelEvent(uint32_t tick, int ch, const MidiEvent& e) {
        ChannelState& c = channels_[ch];
        const bool drums = ch == midiDrumChannel;
        uint8_t kind = e.status & 0xF0;
        // A note-on with velocity 0 is MIDI's other form of note-off, and the next line treats it
        // so.
        if (kind == noteOnEvent && e.data2 > 0) return noteOn(tick, ch, e.data1, e.data2);
        if (kind == noteOnEvent || kind == noteOffEvent) return noteOff(tick, ch, e.data1);
        if (kind == programEvent && !drums) {
            // Nothing is sent yet: the CMF program also depends on how loud the next note is.
            c.program = e.data1;
            return;
        }
        if (kind == pitchBendEvent && !drums) {
            c.bend = e.data1 | e.data2 << 7;
            sendBend(tick, ch);
            return;
        }
        if (kind == controllerEvent) {
            switch (e.data1) {
                case ccVolume: c.volume = e.data2; return;
                case ccExpression: c.expression = e.data2; return;
                case ccSustain:
                    // The pedal is down from 64 up. Lifting it ends the keys released meanwhile;
                    // keys still pressed sound on.
                    c.pedal = e.data2 >= 64;
                    if (!c.pedal) releaseKeys(tick, ch, std::set<uint8_t>(c.held));
                    return;
                case ccAllSoundOff:
                case ccAllNotesOff: releaseAll(tick, ch); return;
                case ccResetControllers:
                    // A reset restores expression, pedal, parameter selection and bend, but leaves
                    // volume, program and the bend range as they were.
                    c.expression = 127;
                    c.pedal = false;
                    c.rpn = rpnNone;
                    releaseKeys(tick, ch, std::set<uint8_t>(c.held));
                    if (c.bend != bendCentre && !drums) {
                        c.bend = bendCentre;
                        sendBend(tick, ch);
                    }
                    return;
                // Each controller replaces one half of the number. From "none", a coarse 0 gives
                // 0x007F and a fine 0 then gives 0, so both must arrive before the bend range is
                // selected.
                case ccRpn: c.rpn = (c.rpn & 0x7F) | e.data2 << 7; return;
                case ccRpnFine: c.rpn = (c.rpn & ~0x7F) | e.data2; return;
                case ccNrpn:
                case ccNrpnFine: c.rpn = rpnNone; return;  // data entry now goes to a non-registered parameter
                case ccDataEntry:
                case ccDataEntryFine:
                    if (drums && c.rpn == rpnBendRange) return;  // the percussion sounds are never bent
                    return dataEntry(tick, ch, e.data1, e.data2);
                default: break;
            }
        }
        // Reached by controllers without a case above, by aftertouch, and by program changes and
        // bends on the percussion channel.
        countOther(e, drums);
    }

    void countOther(const MidiEvent& e, bool drums) {
        uint8_t kind = e.status & 0xF0;
        if (kind == controllerEvent) {
            ++dropped_.controllers;
            dropped_.controllerNumbers.insert(e.data1);
        } else if (kind == aftertouchEvent || kind == pressureEvent) {
            ++dropped_.aftertouch;
        } else if (drums && (kind == programEvent || kind == pitchBendEvent)) {
            ++dropped_.drumChannelEvents;  // the percussion sounds have their own pitch and sound
        }
    }

    const MidiFile& midi_;
    int clock_;
    SongOptions options_;
    ChannelState channels_[channels];
    // -1 equals no program number, so the first note on a channel sends its program even when that
    // is 0.
    int programSent_[channels] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Dropped dropped_;
    bool rhythm_ = false;
    int nextCmfChannel_ = 0;
    std::vector<Sounding> active_;  // the notes keyed on in melodic voices, oldest first
    // The key that last struck each drum, or -1 when it is not sounding; an int, because 0 is a
    // valid key.
    int drumOwner_[rhythmDrums] = {-1, -1, -1, -1, -1};
    uint8_t drumNote_[rhythmDrums] = {};
    std::map<InstrumentKey, uint8_t> programs_;
    uint32_t endTick_ = 0;
};

std::vector<uint8_t> encode(const Converter& c, int clock, uint32_t firstTempo) {
    std::vector<uint8_t> cmf(headerBytes, 0);
    CmfHeader header;
    const size_t records = std::max<size_t>(c.instruments.size(), 1);
    header.musicOffset = static_cast<uint16_t>(headerBytes + records * instrumentRecordBytes);
    // With 192 ticks a second and 500,000 microseconds per quarter note this gives 96 ticks a
    // quarter. The clamp keeps it at 1 or more and within the header's 16 bits.
    long perQuarter = std::lround(clock * (firstTempo / 1e6));
    header.ticksPerQuarter = static_cast<uint16_t>(std::clamp(perQuarter, 1L, 65535L));
    header.ticksPerSecond = static_cast<uint16_t>(clock);
    header.channelsUsed = c.channelsUsed;
    header.instrumentCount = static_cast<uint16_t>(records);
    // Beats per minute: 500,000 microseconds per quarter note give 120.
    header.basicTempo = static_cast<uint16_t>(std::lround(60e6 / firstTempo));
    putCmfHeader(cmf, header);
    for (size_t i = 0; i < records; ++i) {
        // A song of drums left out still carries one record: the loader hands the block over.
        const FmRecord r = i < c.instruments.size() ? c.instruments[i] : programSound(0).record;
        cmf.insert(cmf.end(), r.begin(), r.end());
        cmf.insert(cmf.end(), instrumentRecordBytes - r.size(), 0);
    }
    std::vector<CmfEvent> events = c.events;
    // The sort must be stable, because order within a tick carries meaning: an old note's end
    // before a new start on the same note, a program before its note.
    std::stable_sort(events.begin(), events.end(),
                     [](const CmfEvent& a, const CmfEvent& b) { return a.tick < b.tick; });
    uint32_t now = 0;
    // 0 is no status byte, so the first event writes its own. After that the status is written
    // only when it changes: a note's end right after its start on one channel takes just two data
    // bytes.
    uint8_t running = 0;
    for (const CmfEvent& e : events) {
        putQuantity(cmf, e.tick - now);
        now = e.tick;
        if (e.status != running) cmf.push_back(e.status);
        running = e.status;
        cmf.push_back(e.data1);
        if (hasSecondDataByte(e.status)) cmf.push_back(e.data2);
    }
    // The end marker has a delay of its own, so silence after the last event is kept.
    putQuantity(cmf, c.endTick() - now);
    cmf.push_back(metaEvent), cmf.push_back(metaEndOfTrack), cmf.push_back(0x00);
    return cmf;
}

std::string numberList(const std::set<int>& numbers) {
    std::string out;
    for (int n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

void describe(const Converter& c, const MidiFile& midi, int clock, bool keptTicks, const SongOptions& options,
              ImportReport& report, const std::string& name) {
    std::string map;
    for (int ch = 0; ch < channels; ++ch) {
        const ChannelState& s = c.channel(ch);
        // A bend can claim a channel that then plays nothing. With at least one note, a melodic
        // channel has a program in `programsPlayed`, which `begin()` below relies on.
        if (s.cmfChannel < 0 || s.notes == 0) continue;
        std::string sound;
        if (ch == midiDrumChannel) sound = "percussion";
        else if (s.programsPlayed.size() == 1) sound = programSound(*s.programsPlayed.begin()).name;
        else
            sound = programSound(*s.programsPlayed.begin()).name + " and " +
                    std::to_string(s.programsPlayed.size() - 1) + " more";
        // MIDI channels are shown from 1, as musicians count them, but CMF channels from 0.
        map += (map.empty() ? "" : ", ") + std::to_string(ch + 1) + " -> " + std::to_string(s.cmfChannel) + " (" +
               sound + ")";
    }
    std::string notes = std::to_string(c.notesPlayed) + " notes";
    if (c.percussionNotes > 0) notes += " (" + std::to_string(c.percussionNotes) + " of them percussion)";
    report.notes.push_back(name + ": MIDI format " + std::to_string(midi.format) + ", " + std::to_string(midi.tracks) +
                           " tracks, converted to CMF: " + notes + "; MIDI channel -> CMF channel: " +
                           (map.empty() ? "none" : map));
    const Dropped& d = c.dropped();
    if (c.rhythm()) {
        std::string drums;
        for (int k = 0; k < rhythmDrums; ++k)
            drums += (k ? ", " : "") + std::string(drumNames[k]) + " " + std::to_string(c.drumNotes[k]);
        report.notes.push_back("channel 10 plays the OPL2's rhythm mode (six melodic voices left): " + drums);
    } else if (c.percussionNotes > 0) {
        report.notes.push_back("channel 10 plays its percussion sounds through the nine voices it shares with the melody");
    } else if (d.drumsLeftOut > 0) {
        report.notes.push_back("channel 10 is left out (--drums off): " + std::to_string(d.drumsLeftOut) +
                               " percussion notes");
    }
    size_t sounds = 0;
    for (const InstrumentKey& k : c.soundsUsed) sounds += k.copy == 0;
    report.notes.push_back(std::to_string(c.instruments.size()) + " instruments: " + std::to_string(sounds) +
                           " sounds of the General MIDI bank, quieter notes on copies 12, 24 or 36 dB lower");
    std::string timing = "clock " + std::to_string(clock) + " ticks a second";
    if (keptTicks) timing += ", the file's own ticks";
    else timing += "; " + std::to_string(midi.tempoChanges) + " tempo changes folded into the event times";
    report.notes.push_back(timing);
    if (options.keepSeconds > 0 && d.afterKept > 0)
        report.notes.push_back("kept the first " + seconds(options.keepSeconds) + " s of " +
                               seconds(midi.endSeconds) + " s (--song-seconds): " +
                               std::to_string(d.afterKept) + " notes after it left out, the notes sounding then ended");
    std::string lost;
    auto add = [&](uint32_t count, const std::string& what) {
        if (count > 0) lost += (lost.empty() ? "" : "; ") + std::to_string(count) + " " + what;
    };
    const std::string voices = c.rhythm() ? "6" : "9";
    add(d.overVoices, "notes of chords wider than " + voices + " voices");
    add(d.cutShort, "held notes cut short to free a voice for a later one (more than " + voices + " at once)");
    add(d.noDrum, "percussion notes without a sound (keys " + numberList(d.drumKeys) + ")");
    add(d.noChannel, "notes of channels beyond the CMF channels left");
    add(d.silent, "notes at volume or expression 0");
    add(d.noInstrumentRoom, "notes whose sound found no room among the song's 255 instruments");
    add(d.bendsStopped, "pitch bends beyond the driver's two semitones, stopped there");
    add(d.controllers, "controller events the driver has no use for (controllers " + numberList(d.controllerNumbers) +
                           ")");
    add(d.drumChannelEvents, "program changes and pitch bends on the percussion channel");
    add(d.aftertouch, "aftertouch and channel pressure events");
    add(d.sysex, "system-exclusive events");
    report.notes.push_back("dropped: " + (lost.empty() ? std::string("nothing") : lost));
}

}  // namespace

// Accepts exactly these lower-case names; for anything else it returns false and leaves `mode`
// unchanged.
bool parseDrumMode(const std::string& name, DrumMode& mode) {
    if (name == "melodic") mode = DrumMode::melodic;
    else if (name == "rhythm") mode = DrumMode::rhythm;
    else if (name == "off") mode = DrumMode::off;
    else return false;
    return true;
}

// Failure is told through `report.error`; `cmf` holds a song to use only when that is empty.
ImportReport convertMidiToCmf(const std::string& name, const std::vector<uint8_t>& file, const SongOptions& options,
                              std::vector<uint8_t>& cmf) {
    ImportReport report;
    MidiFile midi;
    MidiLimits limits;
    limits.keepSeconds = options.keepSeconds;
    limits.slotBytes = options.slotBytes;
    if (!readMidiFile(name, file, midi, report.error, limits)) return report;
    // A CMF delta time holds 28 bits: even at 1,000 ticks a second that is days.
    if (midi.endSeconds > longestSongSeconds && options.keepSeconds <= 0) {
        report.error = name + ": its events run past " + std::to_string(longestSongSeconds / 3600) + " hours (tick " +
                       std::to_string(midi.endTick) +
                       "); a loader's song is minutes long (--song-seconds keeps its beginning)";
        return report;
    }
    int clock = fallbackCmfClock;
    bool keptTicks = false;
    // The file's own tick rate can serve as the clock only if one tempo holds throughout and the
    // rate is whole. 96 ticks a quarter at 500,000 microseconds make 192 a second; 100 at 600,000
    // make 166.67, so the fallback clock is used and times are rounded to it.
    if (midi.division > 0 && midi.tempoChanges == 0) {
        double rate = 1e6 * midi.division / midi.firstTempo;
        if (rate >= 19 && rate <= highestKeptMidiTickRate && std::fabs(rate - std::round(rate)) < 1e-9) {
            clock = static_cast<int>(std::lround(rate));
            keptTicks = true;
        }
    }
    auto convert = [&](Converter& converter) {
        converter.run();
        return encode(converter, clock, midi.firstTempo);
    };
    Converter converter(midi, clock, options);
    cmf = convert(converter);
    if (converter.notesPlayed == 0) {
        report.error = name + ": the MIDI file plays no note the loader can play";
        if (converter.dropped().drumsLeftOut > 0) report.error += " (its percussion is left out: --drums off)";
        return report;
    }
    if (options.slotBytes > 0 && cmf.size() > options.slotBytes) {
        // The longest whole number of seconds from the start that fits.
        const double whole = midi.endSeconds;
        int fits = 0, tooLong = static_cast<int>(std::ceil(options.keepSeconds > 0 ? options.keepSeconds : whole));
        // Halves the gap between a length that fits and one known not to, until they are one
        // second apart; for 100 seconds that takes at most seven trials. `mid` stays below any
        // limit the caller gave, so the events already read cover every trial.
        while (tooLong - fits > 1) {
            int mid = fits + (tooLong - fits) / 2;
            SongOptions trial = options;
            trial.keepSeconds = mid;
            Converter c(midi, clock, trial);
            (convert(c).size() <= options.slotBytes ? fits : tooLong) = mid;
        }
        report.error = name + ": converted, the song takes " + std::to_string(cmf.size()) +
                       " bytes and the loader's song slot holds " + std::to_string(options.slotBytes) + "; " +
                       (fits > 0 ? "its first " + std::to_string(fits) + " seconds fit (of " + seconds(whole) +
                                       "): --song-seconds " + std::to_string(fits) + " keeps them"
                                 : "not even its first second fits");
        cmf.clear();
        return report;
    }
    describe(converter, midi, clock, keptTicks, options, report, name);
    return report;
}

}  // namespace assetkit
