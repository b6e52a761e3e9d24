// SPDX-License-Identifier: MIT
// The two number forms a CMF file is written in: a little-endian 16-bit word
// in its header, and the MIDI variable-length quantity that leads every music
// event (seven bits a byte, most significant first, top bit set on all but
// the last byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetkit {

// The low 16 bits of `value` at `at` and `at + 1`, low byte first.
inline void putWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// At most four bytes, as the driver reads no more: a value of 2^28 or more
// keeps only its low 28 bits.
inline void putQuantity(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < 4);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

}  // namespace assetkit
