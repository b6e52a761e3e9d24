// SPDX-License-Identifier: MIT
#include "host/tools/make_song/cmf_writer.h"

#include <algorithm>

#include "host/assetkit/cmf_bytes.h"

namespace song {

namespace {

using sound::cmf::headerBytes;
using sound::cmf::metaEndOfTrack;
constexpr uint8_t noteOnStatus = sound::cmf::noteOnEvent;
constexpr uint8_t controllerStatus = sound::cmf::controllerEvent;
constexpr uint8_t programStatus = sound::cmf::programEvent;
constexpr uint8_t metaStatus = sound::cmf::metaEvent;
constexpr uint8_t metaText = 0x01;
constexpr size_t smallestMetaEvent = 4;  // delta, FF, type, length
constexpr size_t largestOneByteLength = 127;

uint8_t statusOf(const Event& e) {
    switch (e.kind) {
        case EventKind::controller: return static_cast<uint8_t>(controllerStatus | e.channel);
        case EventKind::program: return static_cast<uint8_t>(programStatus | e.channel);
        default: return static_cast<uint8_t>(noteOnStatus | e.channel);  // note-off = note-on, velocity 0
    }
}

int kindOrder(EventKind kind) {
    switch (kind) {
        case EventKind::controller: return 0;
        case EventKind::program: return 1;
        case EventKind::noteOff: return 2;
        default: return 3;
    }
}

// Events of one tick reordered so that running status holds as long as it
// can: per channel, controllers and programs first, then note-offs before
// note-ons; the channel that continues the previous status goes first.
std::vector<Event> orderTick(std::vector<Event> tick, uint8_t runningStatus) {
    std::stable_sort(tick.begin(), tick.end(), [](const Event& a, const Event& b) {
        if (a.channel != b.channel) return a.channel < b.channel;
        return kindOrder(a.kind) < kindOrder(b.kind);
    });
    auto first = std::find_if(tick.begin(), tick.end(), [&](const Event& e) { return statusOf(e) == runningStatus; });
    if (first != tick.end() && first->kind >= EventKind::noteOff) {
        uint8_t channel = first->channel;
        std::stable_partition(tick.begin(), tick.end(), [&](const Event& e) { return e.channel == channel; });
    }
    return tick;
}

// The music block without filler; `explicitStatuses` running statuses are
// written out in full (the earliest ones).
std::vector<uint8_t> encodeMusic(const std::vector<Event>& events, size_t explicitStatuses) {
    std::vector<uint8_t> out;
    uint8_t running = 0;
    uint32_t now = 0;
    size_t i = 0;
    while (i < events.size()) {
        size_t j = i;
        while (j < events.size() && events[j].tick == events[i].tick) ++j;
        std::vector<Event> tick = orderTick(std::vector<Event>(events.begin() + i, events.begin() + j), running);
        for (const Event& e : tick) {
            assetkit::putQuantity(out, e.tick - now);
            now = e.tick;
            uint8_t status = statusOf(e);
            if (status != running || explicitStatuses > 0) {
                if (status == running) --explicitStatuses;
                out.push_back(status);
                running = status;
            }
            out.push_back(e.data1);
            if (e.kind != EventKind::program) out.push_back(e.data2);
        }
        i = j;
    }
    out.push_back(0);  // end of track, at the tick of the last event
    out.push_back(metaStatus);
    out.push_back(metaEndOfTrack);
    out.push_back(0);
    return out;
}

}  // namespace

size_t encodedMusicBytes(const std::vector<Event>& events) { return encodeMusic(events, 0).size(); }

std::vector<uint8_t> writeCmf(const std::vector<Event>& events, const Instrument (&bank)[instrumentCount],
                              const CmfLayout& layout, const std::string& fillerText, std::string& error) {
    size_t instrumentEnd = layout.instrumentOffset + instrumentCount * instrumentRecordBytes;
    if (layout.instrumentOffset < headerBytes || instrumentEnd > layout.musicOffset ||
        layout.musicOffset >= layout.fileBytes) {
        error = "the header and instrument block do not fit before the music block";
        return {};
    }
    size_t room = layout.fileBytes - layout.musicOffset;
    std::vector<uint8_t> music = encodeMusic(events, 0);
    if (music.size() > room) {
        error = "the music takes " + std::to_string(music.size()) + " bytes, " + std::to_string(music.size() - room) +
                " more than the " + std::to_string(room) + " it may";
        return {};
    }
    size_t spare = room - music.size();
    std::vector<uint8_t> filler;
    if (spare >= smallestMetaEvent) {
        size_t length = spare - smallestMetaEvent;
        if (length > largestOneByteLength) {
            error = "the music leaves " + std::to_string(spare) + " bytes unused; write more music";
            return {};
        }
        filler = {0, metaStatus, metaText, static_cast<uint8_t>(length)};
        for (size_t k = 0; k < length; ++k) filler.push_back(static_cast<uint8_t>(fillerText[k % fillerText.size()]));
    } else if (spare > 0) {
        music = encodeMusic(events, spare);
        if (music.size() != room) {
            error = "not enough running statuses to pad the music";
            return {};
        }
    }

    std::vector<uint8_t> file(layout.musicOffset, 0);
    assetkit::CmfHeader header;
    header.instrumentOffset = static_cast<uint16_t>(layout.instrumentOffset);
    header.musicOffset = static_cast<uint16_t>(layout.musicOffset);
    header.ticksPerQuarter = ticksPerQuarter;
    header.ticksPerSecond = ticksPerSecond;
    for (const Event& e : events) header.channelsUsed = static_cast<uint16_t>(header.channelsUsed | 1u << e.channel);
    header.instrumentCount = instrumentCount;
    header.basicTempo = static_cast<uint16_t>(layout.basicTempo);
    assetkit::putCmfHeader(file, header);
    for (int k = 0; k < instrumentCount; ++k) {
        const Instrument& in = bank[k];
        const uint8_t record[11] = {
            in.modulatorCharacter,   in.carrierCharacter,   in.modulatorLevel,          in.carrierLevel,
            in.modulatorAttackDecay, in.carrierAttackDecay, in.modulatorSustainRelease, in.carrierSustainRelease,
            in.modulatorWaveform,    in.carrierWaveform,    in.feedbackConnection};
        std::copy(record, record + 11, file.begin() + layout.instrumentOffset + k * instrumentRecordBytes);
    }
    file.insert(file.end(), filler.begin(), filler.end());
    file.insert(file.end(), music.begin(), music.end());
    if (file.size() != layout.fileBytes) {
        error = "internal size mismatch: " + std::to_string(file.size());
        return {};
    }
    return file;
}

}  // namespace song
