// SPDX-License-Identifier: MIT
// The Sound Blaster's output stage is AC-coupled: a capacitor in series with
// the line out passes the music and blocks any steady level. Its corner lies
// far below hearing (2 Hz here), so the chip's DC offset (the OPL2's output
// sits about 900 LSB below zero while notes sound) never reaches the speaker,
// the WAV or the window's audio, and nothing audible is changed: -0.04 dB at
// 20 Hz, nothing measurable above.
//
// A one-pole high-pass: y[n] = x[n] - x[n-1] + a y[n-1], a = e^(-2 pi fc / fs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

class OutputCoupling {
public:
    static constexpr double cornerHz = 2.0;

    explicit OutputCoupling(double sampleRateHz);
    // Filters out[from..] in place.
    void apply(std::vector<int16_t>& out, size_t from);
    // The next sample starts a fresh stretch (audio wanted again after a gap):
    // the capacitor is taken to hold that sample's level already.
    void restart() { fresh_ = true; }

private:
    double pole_;
    double lastInput_ = 0;
    double lastOutput_ = 0;
    bool fresh_ = false;  // at power-on the chip is silent and the capacitor empty
};

}  // namespace machine
