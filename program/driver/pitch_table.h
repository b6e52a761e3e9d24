// SPDX-License-Identifier: MIT
// F-numbers for one octave in steps of 1/128 semitone, at the chip's sample
// rate of 3,579,545 / 72 = 49,716 Hz.
//
// f = Fnum x 49,716 x 2^(block - 20), so for MIDI note n = 12 o + s played at
// block o - 1 the F-number does not depend on the octave:
//   Fnum = 440 x 2^21 / 49,716 x 2^((s - 69) / 12),
// 345 for C up to 651 for B. The table holds eight times that (2,759 to
// 5,208), so that the F-number one or two blocks away, and an octave below
// block 0, is still rounded once, from nearly the exact value. It is computed when the
// driver is built.
#pragma once

#include <cstdint>

namespace driver {

constexpr uint16_t pitchStepsPerSemitone = 128;
constexpr uint16_t pitchStepsPerOctave = 12 * pitchStepsPerSemitone;

namespace pitch_detail {
constexpr double power2(double x) {
    double scale = 1.0;
    while (x < 0.0) {
        x += 1.0;
        scale *= 0.5;
    }
    while (x >= 1.0) {
        x -= 1.0;
        scale *= 2.0;
    }
    // e^(x ln 2) by its series; x is in [0, 1).
    double y = x * 0.69314718055994530942;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= y / k;
        sum += term;
    }
    return scale * sum;
}

struct Table {
    uint16_t fnumEighths[pitchStepsPerOctave];
};

constexpr Table makeTable() {
    Table t{};
    const double chipRateHz = 3579545.0 / 72.0;
    const double base = 8.0 * 440.0 * 2097152.0 / chipRateHz;
    for (int i = 0; i < pitchStepsPerOctave; ++i) {
        double steps = static_cast<double>(i) - 69.0 * pitchStepsPerSemitone;
        double f = base * power2(steps / pitchStepsPerOctave);
        t.fnumEighths[i] = static_cast<uint16_t>(f + 0.5);
    }
    return t;
}
}  // namespace pitch_detail

inline constexpr pitch_detail::Table fnumTable = pitch_detail::makeTable();
static_assert(fnumTable.fnumEighths[0] == 2759);                          // C: 344.9 x 8
static_assert(fnumTable.fnumEighths[9 * pitchStepsPerSemitone] == 4640);  // A4 at block 4: 580.0 x 8

}  // namespace driver
