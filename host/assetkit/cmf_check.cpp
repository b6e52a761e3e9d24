// SPDX-License-Identifier: MIT
// A CMF file walked the way our driver plays it: delta times of at most four
// bytes, running status, system-exclusive and meta events skipped by their
// length, the end-of-track event FF 2F 00 ending the music.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "host/assetkit/song_import.h"
#include "program/assets/assets.h"
#include "program/sound/cmf_format.h"

namespace assetkit {
namespace {

using namespace sound::cmf;

// Decides whether a song's bytes can be played and gathers facts about them, such as its notes,
// ticks and where its music ends. checkCmf tests the size, the clock and the block offsets, then
// walkMusic steps through the events with a Walker. That order matters: wordAt checks no bounds
// and relies on the size test, and the walk relies on a music offset inside the file. The first
// problem found becomes the report's error; a song that passes gets a summary note instead.
uint16_t wordAt(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// A reading position over bytes it does not own. `at` is the next unread byte and must start no
// further than the end; each step keeps it there and returns false instead of passing it.
struct Walker {
    const std::vector<uint8_t>& cmf;
    size_t at;
    bool next(uint8_t& b) {
        if (at >= cmf.size()) return false;
        b = cmf[at++];
        return true;
    }
    // Each byte shifts the earlier ones up by seven bits: 81 48 gives 1 * 128 + 72 = 200.
    bool quantity(uint32_t& value) {
        value = 0;
        for (int i = 0; i < maxQuantityBytes; ++i) {
            uint8_t b;
            if (!next(b)) return false;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        // A last permitted byte with its top bit set still ends the quantity, and the byte after
        // it is read as the next item.
        return true;
    }
    bool skip(uint32_t count) {
        // Compared with what is left, not as at + count, so that a huge length from the file
        // cannot wrap round. The subtraction needs `at` to be no greater than the size.
        if (count > cmf.size() - at) return false;
        at += count;
        return true;
    }
};

// Walks the music block; false with the reason when it runs off the file.
bool walkMusic(const std::vector<uint8_t>& cmf, CmfFacts& facts, std::string& error) {
    Walker w{cmf, facts.musicOffset};
    uint8_t running = 0;
    uint32_t delta = 0;
    const std::string offEnd = "the music runs off the end of the file without its end-of-track event (FF 2F 00)";
    if (!w.quantity(delta)) return error = offEnd, false;
    facts.ticks += delta;
    for (;;) {
        uint8_t status;
        if (!w.next(status)) return error = offEnd, false;
        uint8_t first = 0;
        bool haveFirst = false;
        // `running` stays 0 until the first channel event. The stray byte stands in for a whole
        // event, so a delta time is still read after it.
        if (status < 0x80 && running == 0) {
            // A data byte with no event to repeat: the driver skips it.
        } else if (status < sysexEvent) {
            // Running status: after 90 3C 40 and a delta, the bytes 3E 40 are another note-on. 3E
            // is then already the first data byte and must not be read again.
            if (status < 0x80) first = status, haveFirst = true, status = running;
            // Set only here, so system-exclusive and meta events leave it alone and a data byte
            // after them still repeats the last channel event.
            running = status;
            uint8_t kind = status & 0xF0, second = 0;
            if (!haveFirst && !w.next(first)) return error = offEnd, false;
            if (hasSecondDataByte(status) && !w.next(second)) return error = offEnd, false;
            // A note-on with velocity 0 is a note-off in MIDI, so it does not count as a note.
            if (kind == noteOnEvent && (second & 0x7F) != 0) ++facts.notes;
            // Programs count from 0: with 16 instruments, program 15 is the last of the song's own
            // and 16 is counted as beyond.
            if (kind == programEvent && (first & 0x7F) >= facts.instrumentCount) ++facts.programsBeyondBank;
        } else {
            // A status here that is neither system-exclusive nor meta has no length read; the walk
            // goes straight on to the next delta.
            uint32_t length = 0;
            if (status == sysexEvent || status == sysexContinuation) {
                if (!w.quantity(length) || !w.skip(length)) return error = offEnd, false;
            } else if (status == metaEvent) {
                uint8_t type;
                if (!w.next(type) || !w.quantity(length)) return error = offEnd, false;
                if (type == metaEndOfTrack) {
                    // The position is just past the event's length, so musicEnd is the offset of
                    // the first byte after FF 2F 00.
                    facts.musicEnd = static_cast<uint32_t>(w.at);
                    return true;
                }
                if (!w.skip(length)) return error = offEnd, false;
            }
        }
        if (!w.quantity(delta)) return error = offEnd, false;
        facts.ticks += delta;
    }
}

}  // namespace

ImportReport checkCmf(const std::string& name, const std::vector<uint8_t>& cmf, CmfFacts& facts) {
    ImportReport report;
    // Returns a copy of the report with its error set, so each check can end the function in one
    // statement.
    auto fail = [&](const std::string& why) {
        report.error = name + ": " + why;
        return report;
    };
    if (cmf.size() < headerBytes || !std::equal(std::begin(magic), std::end(magic), cmf.begin()))
        return fail("not a CMF file (it must start with \"CTMF\" and a 40-byte header)");
    if (cmf.size() > assets::songSlotBytes)
        return fail("the song is " + std::to_string(cmf.size()) + " bytes; the loader's song slot holds " +
                    std::to_string(assets::songSlotBytes));
    // Cleared only now: a file refused by the two checks above leaves the caller's facts as they
    // were, while later failures leave them partly filled.
    facts = CmfFacts{};
    facts.instrumentOffset = wordAt(cmf, instrumentOffsetField);
    facts.musicOffset = wordAt(cmf, musicOffsetField);
    facts.clock = wordAt(cmf, ticksPerSecondField);
    facts.instrumentCount = cmf[instrumentCountField];  // the driver keeps the low byte of the count
    // A word of 0x8000 or more turns negative, so 40000 becomes -25536 and is refused as too slow,
    // not too fast.
    const int16_t clock = static_cast<int16_t>(facts.clock);
    if (clock < lowestCmfClock)
        return fail("its clock is " + std::to_string(clock) +
                    " ticks a second (header word 0x0C, read as signed); the PIT " +
                    "cannot make it: 1,193,180 Hz over a 16-bit divisor is at least 19 a second");
    if (clock > highestCmfClock)
        return fail("its clock is " + std::to_string(clock) + " ticks a second; the driver takes at most " +
                    std::to_string(highestCmfClock) + " (a faster timer would leave a 386 no time for the show)");
    if (facts.instrumentOffset < headerBytes || facts.instrumentOffset >= cmf.size())
        return fail("its instrument block offset " + std::to_string(facts.instrumentOffset) +
                    " lies outside the file after the 40-byte header");
    // A count word of 256 has a low byte of 0 too, so the whole word is read again to tell it from
    // a count that is really 0.
    if (facts.instrumentCount == 0) {
        const unsigned countWord = wordAt(cmf, instrumentCountField);
        if (countWord == 0) return fail("it has no instruments (the count at byte 0x24 is 0)");
        return fail("its instrument count word at byte 0x24 is " + std::to_string(countWord) +
                    ", and the driver reads only its low byte, 0: it would have no instruments; give 1 to 255");
    }
    // With 128 instruments from offset 40, the file must hold at least 40 + 128 * 16 = 2088 bytes.
    if (size_t{facts.instrumentOffset} + size_t{facts.instrumentCount} * instrumentRecordBytes > cmf.size())
        return fail("its " + std::to_string(facts.instrumentCount) + " instruments of 16 bytes from offset " +
                    std::to_string(facts.instrumentOffset) + " run past the end of the file");
    if (facts.musicOffset < headerBytes || facts.musicOffset >= cmf.size())
        return fail("its music block offset " + std::to_string(facts.musicOffset) +
                    " lies outside the file after the header");
    // One past the last instrument byte: 16 instruments from offset 40 end at 296, so music at 295
    // is refused and at 296 accepted.
    const unsigned instrumentsEnd = facts.instrumentOffset + facts.instrumentCount * instrumentRecordBytes;
    // The driver would read instrument records as music events.
    if (facts.musicOffset >= facts.instrumentOffset && facts.musicOffset < instrumentsEnd)
        return fail("its music block offset " + std::to_string(facts.musicOffset) +
                    " lies inside its instrument block (bytes " + std::to_string(facts.instrumentOffset) + " to " +
                    std::to_string(instrumentsEnd - 1) + "); the music must start after the instruments");
    std::string why;
    if (!walkMusic(cmf, facts, why)) return fail(why);
    if (facts.notes == 0) return fail("its music plays no note before its end-of-track event");
    // Notes can be present and yet every delta be 0, so this needs its own test after the one for
    // notes.
    if (facts.ticks == 0)
        return fail(
            "its music ends at its first tick: the driver would end it at once and the loader restart it on every "
            "pass");
    char length[32];
    // Ticks over ticks a second: 960 ticks at a clock of 96 print as 10.0.
    std::snprintf(length, sizeof length, "%.1f", static_cast<double>(facts.ticks) / clock);
    // The minor version is stored before the major one, so the second byte is printed first.
    report.notes.push_back(name + ": CMF " + std::to_string(cmf[versionField + 1]) + "." + std::to_string(cmf[versionField]) +
                           ", " + std::to_string(facts.notes) + " notes, " + std::to_string(facts.instrumentCount) +
                           " instruments, " + length + " s at " + std::to_string(clock) +
                           " ticks a second (PIT divisor " + std::to_string(pitInputHz / clock) + ")");
    if (facts.programsBeyondBank > 0)
        report.notes.push_back(std::to_string(facts.programsBeyondBank) +
                               " program changes name instruments beyond the song's own; the driver ignores them");
    return report;
}

}  // namespace assetkit
