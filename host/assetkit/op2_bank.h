// SPDX-License-Identifier: MIT
// An instrument bank in the DMX OP2 format (the GENMIDI lump of Doom-engine
// games), read into CMF instrument records. No Debian library reads it, and
// it is a fixed table of 36-byte records, so it is read here:
//   "#OPL_II#", then 175 instruments of 36 bytes, then 175 names of 32 bytes
//   (NUL-padded). Instruments 0-127 are the General MIDI programs, 128-174
//   the percussion keys 35-81.
//   An instrument: flags (word; bit 0 fixed pitch, bit 2 two voices), the
//   second voice's fine tuning (byte, 128 = none), the note a fixed-pitch
//   instrument plays (byte), then two voices of 16 bytes.
//   A voice: modulator 20h, 60h, 80h, E0h, key scale (the bits of 40h), level
//   (the low bits of 40h); feedback/connection (C0h); carrier 20h, 60h, 80h,
//   E0h, key scale, level; an unused byte; the note offset (signed word, in
//   semitones, added to every note).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "program/sound/cmf_format.h"

namespace assetkit {

constexpr int op2Instruments = 175;
constexpr int op2Programs = 128;
constexpr int op2FirstPercussionKey = 35, op2LastPercussionKey = 81;
constexpr size_t op2Bytes = 8 + op2Instruments * (36 + 32);

struct Op2Voice {
    std::array<uint8_t, sound::cmf::usedRecordBytes> record{};  // in CMF record order
    int16_t noteOffset = 0;
};

struct Op2Instrument {
    std::string name;
    bool fixedPitch = false, twoVoices = false;
    uint8_t fixedNote = 0;
    uint8_t fineTune = 128;  // of the second voice
    Op2Voice voices[2];
};

// False with a message when `bytes` is not a whole OP2 bank.
bool readOp2Bank(const uint8_t* bytes, size_t size, std::vector<Op2Instrument>& out, std::string& error);

}  // namespace assetkit
