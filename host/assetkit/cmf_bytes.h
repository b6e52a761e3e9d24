// SPDX-License-Identifier: MIT
// Writing a CMF file (program/sound/cmf_format.h): its header, a
// little-endian 16-bit word, and the MIDI variable-length quantity that
// leads every music event (seven bits a byte, most significant first, top bit
// set on all but the last byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "program/sound/cmf_format.h"

namespace assetkit {

// The low 16 bits of `value` at `at` and `at + 1`, low byte first.
inline void putWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// At most four bytes, as the driver reads no more: a value of 2^28 or more
// keeps only its low 28 bits.
inline void putQuantity(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[sound::cmf::maxQuantityBytes];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < sound::cmf::maxQuantityBytes);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// The header fields a writer chooses; no title, composer or remarks.
struct CmfHeader {
    uint16_t instrumentOffset = sound::cmf::headerBytes;
    uint16_t musicOffset = 0;
    uint16_t ticksPerQuarter = 0;
    uint16_t ticksPerSecond = 0;
    uint16_t channelsUsed = 0;  // bit n: MIDI channel n is used
    uint16_t instrumentCount = 0;
    uint16_t basicTempo = 0;
};

// The 40 header bytes of a CMF 1.1 file into the first bytes of `out`, which
// must hold at least that many.
inline void putCmfHeader(std::vector<uint8_t>& out, const CmfHeader& h) {
    using namespace sound::cmf;
    for (size_t i = 0; i < sizeof magic; ++i) out[i] = magic[i];
    out[versionField] = versionMinor;
    out[versionField + 1] = versionMajor;
    putWord(out, instrumentOffsetField, h.instrumentOffset);
    putWord(out, musicOffsetField, h.musicOffset);
    putWord(out, ticksPerQuarterField, h.ticksPerQuarter);
    putWord(out, ticksPerSecondField, h.ticksPerSecond);
    putWord(out, titleField, 0);
    putWord(out, composerField, 0);
    putWord(out, remarksField, 0);
    for (int ch = 0; ch < channelTableBytes; ++ch) out[channelTableField + ch] = (h.channelsUsed >> ch) & 1;
    putWord(out, instrumentCountField, h.instrumentCount);
    putWord(out, basicTempoField, h.basicTempo);
}

}  // namespace assetkit
