// SPDX-License-Identifier: MIT
// The layout, from the Standard MIDI File description: chunks of a 4-byte
// type and a big-endian 32-bit length; "MThd" (format, track count,
// division), then "MTrk" chunks of delta-timed events. A delta time is a
// variable-length quantity of at most 4 bytes. Running status repeats the last
// channel status; sysex (F0/F7) and meta (FF type) events carry a length.
// Chunks of other types are skipped.
//
// The file is walked twice: once to check it and take its tempo map, once to
// keep the events, so that the moments of a song too long for its slot are
// counted, and the song refused, before anything is kept.
#include "host/assetkit/midi_file.h"

#include <algorithm>
#include <cmath>

namespace assetkit {
namespace {

constexpr uint32_t defaultTempo = 500000;  // 120 beats a minute
constexpr uint8_t metaSetTempo = 0x51;
constexpr uint8_t metaEndOfTrack = 0x2F;
constexpr size_t mostTempoChanges = 100000;

uint32_t bigEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + i];
    return v;
}

struct RawEvent {
    uint32_t tick = 0;
    uint8_t status = 0, data1 = 0, data2 = 0, metaType = 0;
    uint32_t tempo = 0;  // of a set-tempo event
};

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

// Calls visit(const RawEvent&) for each event of the track; false with the
// error where it is malformed.
template <class Visit>
bool walkTrack(TrackReader& r, Visit&& visit) {
    uint32_t tick = 0;
    uint8_t running = 0;
    while (r.at < r.end) {
        uint32_t delta;
        if (!r.quantity(delta)) return false;
        if (tick > UINT32_MAX - delta) return r.fail("the track is longer than 2^32 ticks");
        tick += delta;
        uint8_t status = 0;
        if (!r.byte(status)) return false;
        RawEvent e;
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
            uint32_t length;
            if (!r.quantity(length)) return false;
            if (length > r.end - r.at) return r.fail("an event's data runs past the end of its track");
            if (e.status == 0xFF && e.metaType == metaSetTempo) {
                if (length != 3) return r.fail("a set-tempo event with " + std::to_string(length) + " data bytes, not 3");
                e.tempo = bigEndian(r.file, r.at, 3);
                if (e.tempo == 0) return r.fail("a tempo of 0 microseconds a quarter note");
            }
            r.at += length;
            if (!visit(e)) return false;
            if (e.status == 0xFF && e.metaType == metaEndOfTrack) return true;
            continue;
        }
        running = e.status;
        if (status >= 0x80 && !r.byte(e.data1)) return false;
        uint8_t kind = e.status & 0xF0;
        if (kind != 0xC0 && kind != 0xD0 && !r.byte(e.data2)) return false;
        if ((e.data1 | e.data2) & 0x80) return r.fail("a data byte of 128 or more inside a channel event");
        if (!visit(e)) return false;
    }
    return true;  // a track without its end event still ends with its chunk
}

// Seconds at a tick: the tempo in force since the last change before it.
class TempoMap {
public:
    TempoMap(std::vector<std::pair<uint32_t, uint32_t>> changes, int division, double smpteTickSeconds)
        : division_(division), smpte_(smpteTickSeconds) {
        std::stable_sort(changes.begin(), changes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        uint32_t tempo = defaultTempo, lastTick = 0;
        double seconds = 0;
        points_.push_back({0, 0, tempo});
        for (const auto& [tick, next] : changes) {
            seconds += span(tick - lastTick, tempo);
            lastTick = tick;
            tempo = next;
            if (points_.back().tick == tick) points_.back().tempo = tempo;
            else points_.push_back({tick, seconds, tempo});
        }
    }
    double seconds(uint32_t tick) const {
        auto p = std::upper_bound(points_.begin(), points_.end(), tick,
                                  [](uint32_t t, const Point& q) { return t < q.tick; }) - 1;
        return p->seconds + span(tick - p->tick, p->tempo);
    }
    // The first tick at or after `seconds`.
    uint32_t tickAt(double s) const {
        uint64_t low = 0, high = UINT32_MAX;
        if (seconds(UINT32_MAX) < s) return UINT32_MAX;
        while (low < high) {
            uint64_t mid = (low + high) / 2;
            (seconds(static_cast<uint32_t>(mid)) < s ? low = mid + 1 : high = mid);
        }
        return static_cast<uint32_t>(low);
    }

private:
    struct Point {
        uint32_t tick;
        double seconds;
        uint32_t tempo;
    };
    double span(uint32_t ticks, uint32_t tempo) const {
        return division_ ? ticks * (tempo / 1e6) / division_ : ticks * smpte_;
    }
    int division_;
    double smpte_;
    std::vector<Point> points_;
};

std::string wholeSeconds(double s) { return std::to_string(static_cast<long long>(std::floor(s))); }

}  // namespace

bool keptController(uint8_t number) {
    switch (number) {
        case 6:
        case 7:
        case 11:
        case 38:
        case 64:
        case 98:
        case 99:
        case 100:
        case 101:
        case 120:
        case 121:
        case 123: return true;
        default: return false;
    }
}

bool readMidiFile(const std::string& name, const std::vector<uint8_t>& file, MidiFile& out, std::string& error,
                  const MidiLimits& limits) {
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
    const uint32_t headerLength = bigEndian(file, 4, 4);
    if (headerLength > file.size() - 8) {
        error = name + ": its header chunk (\"MThd\", at byte 0) says " + std::to_string(headerLength) +
                " bytes, past the end of the file";
        return false;
    }

    // The tracks' places, each chunk's length checked.
    std::vector<std::pair<size_t, size_t>> trackChunks;  // first byte, end
    size_t at = size_t{8} + headerLength;
    while (at + 8 <= file.size()) {
        uint32_t length = bigEndian(file, at + 4, 4);
        if (length > file.size() - at - 8) {
            error = name + ": the chunk at byte " + std::to_string(at) + " says " + std::to_string(length) +
                    " bytes, past the end of the file";
            return false;
        }
        if (std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4) == "MTrk")
            trackChunks.emplace_back(at + 8, at + 8 + length);
        at += 8 + length;
    }
    if (trackChunks.empty()) {
        error = name + " holds no track (\"MTrk\" chunk)";
        return false;
    }
    out.tracks = static_cast<int>(trackChunks.size());  // the chunks found, whatever the header's count says

    // First walk: every track checked, the tempo map and the end taken.
    std::vector<std::pair<uint32_t, uint32_t>> tempos;
    for (size_t t = 0; t < trackChunks.size(); ++t) {
        TrackReader reader{file, trackChunks[t].first, trackChunks[t].second, error, name, static_cast<int>(t)};
        bool ok = walkTrack(reader, [&](const RawEvent& e) {
            out.endTick = std::max(out.endTick, e.tick);
            if (e.tempo == 0) return true;
            if (tempos.size() >= mostTempoChanges)
                return reader.fail("more than " + std::to_string(mostTempoChanges) + " tempo changes");
            tempos.emplace_back(e.tick, e.tempo);
            return true;
        });
        if (!ok) return false;
    }
    for (const auto& t : tempos) {
        if (t.first == 0) out.firstTempo = t.second;
        else ++out.tempoChanges;
    }
    const TempoMap map(std::move(tempos), out.division, out.smpteTickSeconds);
    out.endSeconds = map.seconds(out.endTick);
    const uint32_t keptEnd = limits.keepSeconds > 0 ? map.tickAt(limits.keepSeconds) : UINT32_MAX;
    const std::string before =
        limits.keepSeconds > 0 ? "in its first " + wholeSeconds(limits.keepSeconds) + " s" : "in the song";

    // Second walk: the events kept, the rest counted; the moments at which a
    // track starts a note or bends one are counted as they come.
    const size_t mostMoments = limits.bytesPerMoment > 0 ? limits.slotBytes / limits.bytesPerMoment : 0;
    for (size_t t = 0; t < trackChunks.size(); ++t) {
        TrackReader reader{file, trackChunks[t].first, trackChunks[t].second, error, name, static_cast<int>(t)};
        size_t moments = 0;
        uint32_t lastMoment = UINT32_MAX;
        bool ok = walkTrack(reader, [&](const RawEvent& e) {
            const uint8_t kind = e.status & 0xF0;
            const bool noteOn = kind == 0x90 && e.data2 > 0;
            if (e.tick >= keptEnd) {
                out.notesAfterKept += noteOn;
                return true;
            }
            if (e.status == 0xF0 || e.status == 0xF7) ++out.sysex;
            if (e.status >= 0xF0) return true;
            if (kind == 0xA0 || kind == 0xD0) {
                ++out.aftertouch;
                return true;
            }
            if (kind == 0xB0 && !keptController(e.data1)) {
                ++out.otherControllers[e.data1];
                return true;
            }
            if ((noteOn || kind == 0xE0) && e.tick != lastMoment) {
                lastMoment = e.tick;
                if (mostMoments > 0 && ++moments > mostMoments) {
                    const double fits = map.seconds(e.tick);
                    error = name + ": track " + std::to_string(t + 1) + " starts notes or bends at more than " +
                            std::to_string(mostMoments) + " moments " + before + ", and a CMF song takes at least " +
                            std::to_string(limits.bytesPerMoment) + " bytes for each: more than the song slot's " +
                            std::to_string(limits.slotBytes) + " bytes; " +
                            (fits >= 1 ? "at most its first " + wholeSeconds(fits) + " seconds could fit (--song-seconds " +
                                             wholeSeconds(fits) + " keeps them)"
                                       : "not even its first second could fit");
                    return false;
                }
            }
            if (out.events.size() >= limits.maxEvents) {
                error = name + ": it holds more than " + std::to_string(limits.maxEvents) +
                        " notes, bends and controller events " + before + ", far more than a song of the loader's " +
                        "slot plays; --song-seconds keeps a beginning of fewer (this one reaches " +
                        wholeSeconds(map.seconds(e.tick)) + " s)";
                return false;
            }
            out.events.push_back({0, e.tick, e.status, e.data1, e.data2});
            return true;
        });
        if (!ok) return false;
    }
    // Tracks were kept one after another: a stable sort by tick leaves each
    // moment's events in track order, then file order.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    for (MidiEvent& e : out.events) e.seconds = map.seconds(e.tick);
    return true;
}

}  // namespace assetkit
