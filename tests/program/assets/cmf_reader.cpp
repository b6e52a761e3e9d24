// SPDX-License-Identifier: MIT
#include "tests/program/assets/cmf_reader.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace songtest {

// Loads the song file and turns its music block into a MusicBlock. readMusic drives a Walker,
// whose cursor it shares and sometimes moves itself, and sorts each event into notes, programs or
// flags until the end-of-track event or the first fault that stops it. Faults are not thrown: they
// land in the result's error text, next to whatever was gathered before them. A file that cannot
// be opened gives an empty vector, so callers should check the size before they read words from
// it.
std::vector<uint8_t> readSongFile() {
    const char* root = std::getenv("LOADER_SOURCE_DIR");
    std::string path = std::string(root != nullptr ? root : ".") + "/program/assets/data/song.bin";
    std::vector<uint8_t> bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return bytes;
    // An int is needed here, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    return bytes;
}

// Little-endian. Reading past the end throws std::out_of_range through at(), unlike the Walker,
// which records a fault.
uint16_t word(const std::vector<uint8_t>& file, size_t at) {
    return static_cast<uint16_t>(file.at(at) | file.at(at + 1) << 8);
}

namespace {

constexpr uint8_t rhythmModeController = 0x67;

// Holds references to the file and the result, so both must outlive it. A reading method that
// returns false has already recorded the fault, and the caller only has to return.
struct Walker {
    const std::vector<uint8_t>& file;
    size_t at;
    MusicBlock& out;

    // Returns false so that readers can return its result directly. The offset is the cursor's,
    // which for a bad data byte is already one past that byte.
    bool fail(const std::string& what) {
        if (out.error.empty()) out.error = what + " at offset " + std::to_string(at);
        return false;
    }
    bool byte(uint8_t& b) {
        if (at >= file.size()) return fail("music runs past the end of the file");
        b = file[at++];
        return true;
    }
    bool dataByte(uint8_t& b) {
        if (!byte(b)) return false;
        if (b & 0x80) return fail("data byte with its top bit set");
        return true;
    }
    // Seven bits per byte, highest group first, with the top bit set on all but the last byte. 83
    // 00 gives 3 << 7 | 0 = 384. Four bytes hold at most 28 bits, so the value cannot overflow.
    bool vlq(uint32_t& value) {
        value = 0;
        for (int n = 0; n < 4; ++n) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return fail("variable-length quantity longer than 4 bytes");
    }
};

}  // namespace

MusicBlock readMusic(const std::vector<uint8_t>& file, size_t offset) {
    MusicBlock out;
    Walker w{file, offset, out};
    std::map<std::pair<int, int>, uint32_t> sounding;  // (channel, pitch) -> on tick
    // Zero means that no status can be reused, as at the start and after a meta or system
    // exclusive event.
    uint8_t running = 0;
    uint32_t now = 0;
    for (;;) {
        uint32_t delta;
        if (!w.vlq(delta)) return out;
        // Every event is preceded by its delta, so time also advances over events that are
        // otherwise skipped.
        now += delta;
        uint8_t status = 0;
        if (!w.byte(status)) return out;
        if (status < 0x80) {
            if (running == 0) {
                w.fail("data byte with no running status");
                return out;
            }
            --w.at;  // running status: this byte is the first data byte
            status = running;
        }
        if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!w.dataByte(type) || !w.vlq(length)) return out;
            if (w.at + length > file.size()) {
                w.fail("meta event runs past the end");
                return out;
            }
            w.at += length;
            // The only clean way out of the loop. The end tick and offset are set even if the
            // event carries data or notes are still sounding.
            if (type == 0x2F) {
                if (length != 0) w.fail("end of track with data");
                out.endTick = now;
                out.endOffset = w.at;
                if (!sounding.empty()) w.fail(std::to_string(sounding.size()) + " notes never end");
                return out;
            }
            running = 0;  // a meta event cancels running status
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!w.vlq(length)) return out;
            // A length that leads past the end is caught by the next read, which finds the cursor
            // beyond the file.
            w.at += length;
            running = 0;
            continue;
        }
        if (status > 0xEF) {
            w.fail("undefined status byte");
            return out;
        }
        running = status;
        int channel = status & 0x0F;
        int kind = status & 0xF0;
        out.channelSeen[channel] = true;
        uint8_t a = 0, b = 0;
        if (!w.dataByte(a)) return out;
        // Program change and channel pressure carry one data byte; the other channel events carry
        // two.
        if (kind != 0xC0 && kind != 0xD0 && !w.dataByte(b)) return out;
        auto key = std::make_pair(channel, static_cast<int>(a));
        // A note-on with velocity 0 counts as a note-off and falls through to the next branch.
        if (kind == 0x90 && b != 0) {
            if (sounding.count(key) != 0) {
                w.fail("note started twice without ending");
                return out;
            }
            sounding[key] = now;
        } else if (kind == 0x80 || kind == 0x90) {
            auto it = sounding.find(key);
            if (it == sounding.end()) {
                w.fail("note-off with no note sounding");
                return out;
            }
            // Notes are appended when they end, so the list is ordered by off tick and not by on
            // tick.
            out.notes.push_back({static_cast<uint8_t>(channel), a, it->second, now});
            sounding.erase(it);
        } else if (kind == 0xC0) {
            out.programs[channel].push_back(a);
        } else if (kind == 0xB0 && a == rhythmModeController) {
            // The last such event decides; other controllers are read and ignored.
            out.rhythmModeOn = b != 0;
        }
    }
}

}  // namespace songtest
