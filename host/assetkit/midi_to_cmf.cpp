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

constexpr uint8_t noteOff = 0x80, noteOn = 0x90, aftertouch = 0xA0, controller = 0xB0, program = 0xC0, pressure = 0xD0,
                  pitchBend = 0xE0;
constexpr uint8_t ccVolume = 7, ccExpression = 11, ccSustain = 64, ccAllSoundOff = 120, ccResetControllers = 121,
                  ccAllNotesOff = 123;
constexpr uint8_t cmfRhythmController = 0x67;
constexpr int midiDrumChannel = 9;
constexpr int firstCmfDrumChannel = 11;
constexpr int midiChannels = 16;
constexpr int oplVoices = 9, melodicVoicesWithDrums = 6;
constexpr int longestSongSeconds = 24 * 3600;

struct CmfEvent {
    uint32_t tick;
    uint8_t status, data1, data2;
};

struct ChannelState {
    int cmfChannel = -1;                 // not yet given one
    int sound = 0;                       // bank index of the family of the current program
    int soundSent = -1;                  // what the CMF channel was last told
    int volume = 127, expression = 127;  // velocities stand as written until the file sets them
    bool pedal = false;
    std::set<uint8_t> sounding, held;  // keys keyed on; keys released while the pedal holds them
    uint32_t notes = 0;
};

struct Dropped {
    uint32_t overVoices = 0, cutShort = 0, noDrum = 0, noChannel = 0, controllers = 0, aftertouch = 0, sysex = 0;
    std::set<int> controllerNumbers, drumKeys;
};

class Converter {
public:
    Converter(const MidiFile& midi, int clock) : midi_(midi), clock_(clock) {}

    void run() {
        for (const MidiEvent& e : midi_.events) {
            Drum drum;
            drums_ = drums_ || ((e.status & 0xF0) == noteOn && e.data2 > 0 && (e.status & 0x0F) == midiDrumChannel &&
                                drumForKey(e.data1, drum));
        }
        if (drums_) {
            emit(0, controller, cmfRhythmController, 1);
            for (int d = 0; d < rhythmDrums; ++d)
                emit(0, static_cast<uint8_t>(program | (firstCmfDrumChannel + d)), static_cast<uint8_t>(gmFamilies + d),
                     0);
        }
        for (const MidiEvent& e : midi_.events) {
            uint32_t tick = static_cast<uint32_t>(std::llround(e.seconds * clock_));
            endTick_ = std::max(endTick_, tick);
            if (e.status == 0xF0 || e.status == 0xF7) ++dropped_.sysex;
            if (e.status >= 0xF0) continue;
            int ch = e.status & 0x0F;
            if (ch == midiDrumChannel) drumEvent(tick, e);
            else melodicEvent(tick, ch, e);
        }
        for (int ch = 0; ch < midiChannels; ++ch) releaseAll(endTick_, ch);
    }

    std::vector<CmfEvent> events;
    const Dropped& dropped() const { return dropped_; }
    bool drums() const { return drums_; }
    uint32_t endTick() const { return endTick_; }
    const ChannelState& channel(int ch) const { return channels_[ch]; }
    uint32_t drumNotes[rhythmDrums] = {};
    uint32_t melodicNotes = 0;
    uint16_t channelsUsed = 0;  // bit per CMF channel

private:
    void emit(uint32_t tick, uint8_t status, uint8_t d1, uint8_t d2) {
        events.push_back({tick, status, d1, d2});
        channelsUsed = static_cast<uint16_t>(channelsUsed | 1u << (status & 0x0F));
    }

    int voiceLimit() const { return drums_ ? melodicVoicesWithDrums : oplVoices; }
    int cmfChannels() const { return drums_ ? firstCmfDrumChannel : midiChannels; }

    uint8_t scaledVelocity(const ChannelState& c, uint8_t velocity) const {
        int v = (velocity * c.volume * c.expression + 127 * 127 / 2) / (127 * 127);
        return static_cast<uint8_t>(std::clamp(v, 1, 127));
    }

    void drumEvent(uint32_t tick, const MidiEvent& e) {
        uint8_t kind = e.status & 0xF0;
        ChannelState& c = channels_[midiDrumChannel];
        if (kind == controller && (e.data1 == ccVolume || e.data1 == ccExpression)) {
            (e.data1 == ccVolume ? c.volume : c.expression) = e.data2;
            return;
        }
        if (kind != noteOn && kind != noteOff) {
            countOther(e);
            return;
        }
        Drum drum;
        bool on = kind == noteOn && e.data2 > 0;
        if (!drumForKey(e.data1, drum)) {
            if (on) {
                ++dropped_.noDrum;
                dropped_.drumKeys.insert(e.data1);
            }
            return;
        }
        int d = static_cast<int>(drum);
        uint8_t status = static_cast<uint8_t>(noteOn | (firstCmfDrumChannel + d));
        if (on) {
            ++drumNotes[d];
            emit(tick, status, drumNote[d], scaledVelocity(c, e.data2));
        } else {
            emit(tick, status, drumNote[d], 0);
        }
    }

    // Gives MIDI channel `ch` a CMF channel; false when none is left.
    bool claimChannel(int ch) {
        ChannelState& c = channels_[ch];
        if (c.cmfChannel >= 0) return true;
        if (nextCmfChannel_ < cmfChannels()) {
            c.cmfChannel = nextCmfChannel_++;
            return true;
        }
        return false;
    }

    void sendSound(uint32_t tick, ChannelState& c) {
        if (c.soundSent == c.sound) return;
        emit(tick, static_cast<uint8_t>(program | c.cmfChannel), static_cast<uint8_t>(c.sound), 0);
        c.soundSent = c.sound;
    }

    void keyOff(uint32_t tick, ChannelState& c, uint8_t key) {
        emit(tick, static_cast<uint8_t>(noteOn | c.cmfChannel), key, 0);
        c.sounding.erase(key);
        c.held.erase(key);
        for (size_t i = 0; i < active_.size(); ++i) {
            if (&channels_[active_[i].midiChannel] == &c && active_[i].key == key) {
                active_.erase(active_.begin() + static_cast<long>(i));
                break;
            }
        }
    }

    // Makes room for a note at `tick` when every voice is taken: the note that
    // began longest ago is cut short, so a melody keeps sounding over held
    // chords; notes that all began at this very tick (one chord) are kept and
    // the new one is dropped instead. False when it is dropped.
    bool voiceFor(uint32_t tick) {
        if (static_cast<int>(active_.size()) < voiceLimit()) return true;
        const Sounding& oldest = active_.front();
        if (oldest.since >= tick) {
            ++dropped_.overVoices;
            return false;
        }
        ++dropped_.cutShort;
        keyOff(tick, channels_[oldest.midiChannel], oldest.key);
        return true;
    }

    void releaseKeys(uint32_t tick, ChannelState& c, const std::set<uint8_t>& which) {
        std::vector<uint8_t> keys(which.begin(), which.end());
        for (uint8_t k : keys) keyOff(tick, c, k);
    }
    void releaseAll(uint32_t tick, int ch) {
        ChannelState& c = channels_[ch];
        if (c.cmfChannel >= 0) releaseKeys(tick, c, c.sounding);
    }

    void melodicEvent(uint32_t tick, int ch, const MidiEvent& e) {
        ChannelState& c = channels_[ch];
        uint8_t kind = e.status & 0xF0;
        if (kind == noteOn && e.data2 > 0) {
            if (!claimChannel(ch)) {
                ++dropped_.noChannel;
                return;
            }
            sendSound(tick, c);
            if (c.sounding.count(e.data1)) {
                keyOff(tick, c, e.data1);  // the same key again: it sounds afresh
            } else if (!voiceFor(tick)) {
                return;
            }
            emit(tick, static_cast<uint8_t>(noteOn | c.cmfChannel), e.data1, scaledVelocity(c, e.data2));
            c.sounding.insert(e.data1);
            active_.push_back({ch, e.data1, tick});
            ++c.notes;
            ++melodicNotes;
            return;
        }
        if (kind == noteOn || kind == noteOff) {
            if (!c.sounding.count(e.data1)) return;  // a note dropped or already ended
            if (c.pedal) c.held.insert(e.data1);
            else keyOff(tick, c, e.data1);
            return;
        }
        if (kind == program) {
            c.sound = e.data1 / 8;
            if (c.cmfChannel >= 0) sendSound(tick, c);
            return;
        }
        if (kind == pitchBend) {
            if (claimChannel(ch)) emit(tick, static_cast<uint8_t>(pitchBend | c.cmfChannel), e.data1, e.data2);
            return;
        }
        if (kind == controller) {
            switch (e.data1) {
                case ccVolume: c.volume = e.data2; return;
                case ccExpression: c.expression = e.data2; return;
                case ccSustain:
                    c.pedal = e.data2 >= 64;
                    if (!c.pedal) releaseKeys(tick, c, c.held);
                    return;
                case ccAllSoundOff:
                case ccAllNotesOff: releaseAll(tick, ch); return;
                case ccResetControllers:
                    c.expression = 127;
                    c.pedal = false;
                    releaseKeys(tick, c, c.held);
                    return;
                default: break;
            }
        }
        countOther(e);
    }

    void countOther(const MidiEvent& e) {
        uint8_t kind = e.status & 0xF0;
        if (kind == controller) {
            ++dropped_.controllers;
            dropped_.controllerNumbers.insert(e.data1);
        } else if (kind == aftertouch || kind == pressure) {
            ++dropped_.aftertouch;
        } else if (kind == program || kind == pitchBend) {
            ++dropped_.controllers;  // on the drum channel they mean nothing to the OPL2's drums
        }
    }

    const MidiFile& midi_;
    int clock_;
    ChannelState channels_[midiChannels];
    Dropped dropped_;
    bool drums_ = false;
    int nextCmfChannel_ = 0;
    struct Sounding {
        int midiChannel;
        uint8_t key;
        uint32_t since;
    };
    std::vector<Sounding> active_;  // the melodic notes keyed on, oldest first
    uint32_t endTick_ = 0;
};

std::vector<uint8_t> encode(const Converter& c, int clock, uint32_t firstTempo) {
    std::vector<uint8_t> cmf(sound::cmf::headerBytes, 0);
    CmfHeader header;
    header.musicOffset = static_cast<uint16_t>(sound::cmf::headerBytes + bankSounds * sound::cmf::instrumentRecordBytes);
    long perQuarter = std::lround(clock * (firstTempo / 1e6));
    header.ticksPerQuarter = static_cast<uint16_t>(std::clamp(perQuarter, 1L, 65535L));
    header.ticksPerSecond = static_cast<uint16_t>(clock);
    header.channelsUsed = c.channelsUsed;
    header.instrumentCount = bankSounds;
    header.basicTempo = static_cast<uint16_t>(std::lround(60e6 / firstTempo));
    putCmfHeader(cmf, header);
    for (int s = 0; s < bankSounds; ++s) {
        const FmSound& sound = s < gmFamilies ? familySounds[s] : drumSounds[s - gmFamilies];
        cmf.insert(cmf.end(), sound.bytes, sound.bytes + sizeof sound.bytes);
        cmf.insert(cmf.end(), sound::cmf::instrumentRecordBytes - sizeof sound.bytes, 0);
    }
    std::vector<CmfEvent> events = c.events;
    std::stable_sort(events.begin(), events.end(),
                     [](const CmfEvent& a, const CmfEvent& b) { return a.tick < b.tick; });
    uint32_t now = 0;
    uint8_t running = 0;
    for (const CmfEvent& e : events) {
        putQuantity(cmf, e.tick - now);
        now = e.tick;
        if (e.status != running) cmf.push_back(e.status);
        running = e.status;
        cmf.push_back(e.data1);
        uint8_t kind = e.status & 0xF0;
        if (kind != program && kind != pressure) cmf.push_back(e.data2);
    }
    putQuantity(cmf, c.endTick() - now);
    cmf.push_back(0xFF), cmf.push_back(0x2F), cmf.push_back(0x00);
    return cmf;
}

std::string numberList(const std::set<int>& numbers) {
    std::string out;
    for (int n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

void describe(const Converter& c, const MidiFile& midi, int clock, bool keptTicks, ImportReport& report,
              const std::string& name) {
    std::string map;
    for (int ch = 0; ch < midiChannels; ++ch) {
        const ChannelState& s = c.channel(ch);
        if (s.cmfChannel < 0 || s.notes == 0) continue;
        map += (map.empty() ? "" : ", ") + std::to_string(ch + 1) + " -> " + std::to_string(s.cmfChannel) + " (" +
               familySounds[s.sound].name + ")";
    }
    report.notes.push_back(name + ": MIDI format " + std::to_string(midi.format) + ", " + std::to_string(midi.tracks) +
                           " tracks, converted to CMF: " + std::to_string(c.melodicNotes) +
                           " notes; MIDI channel -> CMF channel: " + (map.empty() ? "none" : map));
    if (c.drums()) {
        std::string drums;
        for (int d = 0; d < rhythmDrums; ++d)
            drums += (d ? ", " : "") + std::string(drumSounds[d].name) + " " + std::to_string(c.drumNotes[d]);
        report.notes.push_back("channel 10 plays the OPL2's rhythm mode (six melodic voices left): " + drums);
    }
    char timing[160];
    if (keptTicks) std::snprintf(timing, sizeof timing, "clock %d ticks a second, the file's own ticks", clock);
    else
        std::snprintf(timing, sizeof timing, "clock %d ticks a second; %d tempo changes folded into the event times",
                      clock, midi.tempoChanges);
    report.notes.push_back(timing);
    const Dropped& d = c.dropped();
    std::string lost;
    auto add = [&](uint32_t count, const std::string& what) {
        if (count > 0) lost += (lost.empty() ? "" : "; ") + std::to_string(count) + " " + what;
    };
    const std::string voices = c.drums() ? "6" : "9";
    add(d.overVoices, "notes of chords wider than " + voices + " voices");
    add(d.cutShort, "held notes cut short to free a voice for a later one (more than " + voices + " at once)");
    add(d.noDrum, "percussion notes without an OPL2 drum (keys " + numberList(d.drumKeys) + ")");
    add(d.noChannel, "notes of channels beyond the CMF channels left");
    add(d.controllers, "controller or drum-channel events the driver has no use for (controllers " +
                           numberList(d.controllerNumbers) + ")");
    add(d.aftertouch, "aftertouch and channel pressure events");
    add(d.sysex, "system-exclusive events");
    report.notes.push_back("dropped: " + (lost.empty() ? std::string("nothing") : lost));
}

}  // namespace

ImportReport convertMidiToCmf(const std::string& name, const std::vector<uint8_t>& file, std::vector<uint8_t>& cmf) {
    ImportReport report;
    MidiFile midi;
    if (!readMidiFile(name, file, midi, report.error)) return report;
    // A CMF delta time holds 28 bits: even at 1,000 ticks a second that is days.
    if (!midi.events.empty() && midi.events.back().seconds > longestSongSeconds) {
        report.error = name + ": its events run past " + std::to_string(longestSongSeconds / 3600) + " hours (tick " +
                       std::to_string(midi.events.back().tick) + "); a loader's song is minutes long";
        return report;
    }
    int clock = fallbackCmfClock;
    bool keptTicks = false;
    if (midi.division > 0 && midi.tempoChanges == 0) {
        double rate = 1e6 * midi.division / midi.firstTempo;
        if (rate >= 19 && rate <= highestKeptMidiTickRate && std::fabs(rate - std::round(rate)) < 1e-9) {
            clock = static_cast<int>(std::lround(rate));
            keptTicks = true;
        }
    }
    Converter converter(midi, clock);
    converter.run();
    if (converter.melodicNotes == 0 && !converter.drums()) {
        report.error = name + ": the MIDI file plays no note the loader can play";
        return report;
    }
    cmf = encode(converter, clock, midi.firstTempo);
    describe(converter, midi, clock, keptTicks, report, name);
    return report;
}

}  // namespace assetkit
