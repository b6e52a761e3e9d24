// SPDX-License-Identifier: MIT
// The layout, from the Standard MIDI File description: chunks of a 4-byte
// type and a big-endian 32-bit length; "MThd" (format, track count,
// division), then "MTrk" chunks of delta-timed events. A delta time is a
// variable-length quantity of at most 4 bytes. Running status repeats the last
// channel status; sysex (F0/F7) and meta (FF type) events carry a length.
// Chunks of other types are skipped.
#include "host/assetkit/midi_file.h"

#include <algorithm>

namespace assetkit {
namespace {

constexpr uint32_t defaultTempo = 500000;  // 120 beats a minute
constexpr uint8_t metaSetTempo = 0x51;
constexpr uint8_t metaEndOfTrack = 0x2F;

uint32_t bigEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + i];
    return v;
}

struct TrackReader {
    const std::vector<uint8_t>& file;
    size_t at, end;
    std::string& error;
    const std::string& name;
    int track;

    bool fail(const std::string& why) {
        error = name + ": track " + std::to_string(track + 1) + ", byte " + std::to_string(at) + ": " + why;
        return false;
    }
    bool byte(uint8_t& b) {
        if (at >= end) return fail("the track ends in the middle of an event");
        b = file[at++];
        return true;
    }
    bool quantity(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return fail("a variable-length number longer than 4 bytes");
    }
};

struct Timed {
    MidiEvent event;
    int track;
};

bool readTrack(TrackReader& r, std::vector<Timed>& out, std::vector<std::pair<uint32_t, uint32_t>>& tempos) {
    uint32_t tick = 0;
    uint8_t running = 0;
    while (r.at < r.end) {
        uint32_t delta;
        if (!r.quantity(delta)) return false;
        if (tick > UINT32_MAX - delta) return r.fail("the track is longer than 2^32 ticks");
        tick += delta;
        uint8_t status = 0;
        if (!r.byte(status)) return false;
        MidiEvent e;
        e.tick = tick;
        if (status < 0x80) {
            if (running == 0)
                return r.fail("a data byte where an event's status belongs (running status with nothing to repeat)");
            e.status = running;
            e.data1 = status;
        } else {
            e.status = status;
        }
        if (e.status >= 0xF0) {
            running = 0;  // system messages cancel running status
            if (e.status == 0xFF && !r.byte(e.metaType)) return false;
            if (e.status != 0xFF && e.status != 0xF0 && e.status != 0xF7)
                return r.fail("system message " + std::to_string(e.status) + " cannot appear in a file");
            if (!r.quantity(e.length)) return false;
            if (e.length > r.end - r.at) return r.fail("an event's data runs past the end of its track");
            if (e.status == 0xFF && e.metaType == metaSetTempo) {
                if (e.length != 3)
                    return r.fail("a set-tempo event with " + std::to_string(e.length) + " data bytes, not 3");
                uint32_t tempo = bigEndian(r.file, r.at, 3);
                if (tempo == 0) return r.fail("a tempo of 0 microseconds a quarter note");
                tempos.emplace_back(tick, tempo);
            }
            r.at += e.length;
            if (e.status == 0xFF && e.metaType == metaEndOfTrack) {
                out.push_back({e, r.track});
                return true;
            }
        } else {
            running = e.status;
            if (status >= 0x80 && !r.byte(e.data1)) return false;
            uint8_t kind = e.status & 0xF0;
            if (kind != 0xC0 && kind != 0xD0 && !r.byte(e.data2)) return false;
            if ((e.data1 | e.data2) & 0x80) return r.fail("a data byte of 128 or more inside a channel event");
        }
        out.push_back({e, r.track});
    }
    return true;  // a track without its end event still ends with its chunk
}

}  // namespace

bool readMidiFile(const std::string& name, const std::vector<uint8_t>& file, MidiFile& out, std::string& error) {
    if (file.size() < 14 || std::string(file.begin(), file.begin() + 4) != "MThd" || bigEndian(file, 4, 4) < 6) {
        error = name + " is not a Standard MIDI File (it must start with an \"MThd\" chunk of 6 bytes)";
        return false;
    }
    out = MidiFile{};
    out.format = static_cast<int>(bigEndian(file, 8, 2));
    uint32_t division = bigEndian(file, 12, 2);
    if (out.format > 1) {
        error = name + " is a MIDI file of format " + std::to_string(out.format) +
                " (independent songs); only formats 0 and 1 can become one song";
        return false;
    }
    if (division & 0x8000) {
        int framesPerSecond = 256 - static_cast<int>(division >> 8);
        int ticksPerFrame = static_cast<int>(division & 0xFF);
        if (framesPerSecond <= 0 || ticksPerFrame == 0) {
            error = name + ": a SMPTE division without frames or ticks";
            return false;
        }
        out.smpteTickSeconds = 1.0 / (framesPerSecond * ticksPerFrame);
    } else if (division == 0) {
        error = name + ": a division of 0 ticks a quarter note";
        return false;
    }
    out.division = division & 0x8000 ? 0 : static_cast<int>(division);

    std::vector<Timed> timed;
    std::vector<std::pair<uint32_t, uint32_t>> tempos;
    const uint32_t headerLength = bigEndian(file, 4, 4);
    if (headerLength > file.size() - 8) {
        error = name + ": its header chunk (\"MThd\", at byte 0) says " + std::to_string(headerLength) +
                " bytes, past the end of the file";
        return false;
    }
    size_t at = size_t{8} + headerLength;
    int track = 0;
    while (at + 8 <= file.size()) {
        uint32_t length = bigEndian(file, at + 4, 4);
        bool isTrack =
            std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4) == "MTrk";
        if (length > file.size() - at - 8) {
            error = name + ": the chunk at byte " + std::to_string(at) + " says " + std::to_string(length) +
                    " bytes, past the end of the file";
            return false;
        }
        if (isTrack) {
            TrackReader reader{file, at + 8, at + 8 + length, error, name, track};
            if (!readTrack(reader, timed, tempos)) return false;
            ++track;
        }
        at += 8 + length;
    }
    if (track == 0) {
        error = name + " holds no track (\"MTrk\" chunk)";
        return false;
    }
    out.tracks = track;  // the chunks found, whatever the header's count says

    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        if (a.event.tick != b.event.tick) return a.event.tick < b.event.tick;
        return a.track < b.track;
    });
    std::stable_sort(tempos.begin(), tempos.end());
    if (!tempos.empty() && tempos.front().first == 0) out.firstTempo = tempos.front().second;
    for (const auto& t : tempos) out.tempoChanges += t.first > 0;

    // Seconds at each tick: the tempo in force since the last change.
    size_t nextTempo = 0;
    uint32_t tempo = defaultTempo, lastTick = 0;
    double seconds = 0;
    for (Timed& t : timed) {
        while (nextTempo < tempos.size() && tempos[nextTempo].first <= t.event.tick) {
            uint32_t changeTick = tempos[nextTempo].first;
            seconds += out.division ? (changeTick - lastTick) * (tempo / 1e6) / out.division
                                    : (changeTick - lastTick) * out.smpteTickSeconds;
            lastTick = changeTick;
            tempo = tempos[nextTempo++].second;
        }
        seconds += out.division ? (t.event.tick - lastTick) * (tempo / 1e6) / out.division
                                : (t.event.tick - lastTick) * out.smpteTickSeconds;
        lastTick = t.event.tick;
        t.event.seconds = seconds;
        out.events.push_back(t.event);
    }
    return true;
}

}  // namespace assetkit
