// SPDX-License-Identifier: MIT
#include "machine/sound/output_coupling.h"

#include <cmath>

namespace machine {

// Runs samples through a high-pass whose last input and output persist between calls, so
// successive buffers are filtered as one continuous signal.
OutputCoupling::OutputCoupling(double sampleRateHz) : pole_(std::exp(-2.0 * M_PI * cornerHz / sampleRateHz)) {}

void OutputCoupling::apply(std::vector<int16_t>& out, size_t from) {
    for (size_t i = from; i < out.size(); ++i) {
        double x = out[i];
        if (fresh_) {
            // Makes the first output 0 whatever the level: a stretch starting at -900 begins
            // without a jump.
            lastInput_ = x;
            lastOutput_ = 0;
            fresh_ = false;
        }
        double y = x - lastInput_ + pole_ * lastOutput_;
        lastInput_ = x;
        lastOutput_ = y;
        double rounded = std::lround(y);
        out[i] = static_cast<int16_t>(rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded);
    }
}

}  // namespace machine
