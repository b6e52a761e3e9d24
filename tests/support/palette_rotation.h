// SPDX-License-Identifier: MIT
// The show's colour cycling as a test sees it: how far the cycled run of the
// palette in memory (entries 234 to 249) is turned from its stored order.
#pragma once

#include "program/assets/assets.h"

namespace testing_support {

constexpr int cycledFirstEntry = 234;
constexpr int cycledEntries = 16;

// 0..15 places turned, or -1 when the run is no rotation of the stored one.
inline int rotationOf(const assets::Palette& now, const assets::Palette& stored) {
    for (int shift = 0; shift < cycledEntries; ++shift) {
        bool match = true;
        for (int j = 0; j < cycledEntries * 3 && match; ++j) {
            int entry = cycledFirstEntry + ((j / 3) + shift) % cycledEntries;
            match = now.rgb[3 * cycledFirstEntry + j] == stored.rgb[3 * entry + j % 3];
        }
        if (match) return shift;
    }
    return -1;
}

}  // namespace testing_support
