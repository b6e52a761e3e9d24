// SPDX-License-Identifier: MIT
// The synthesis half of the OPL2: libadplug's Nuked OPL3 core, fed register
// values and asked for samples. It knows nothing of time, timers or status;
// Opl2 owns those and decides when each write reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CNemuopl;

namespace machine {

class FmSynth {
public:
    // The chip's own rate: 3,579,545 Hz / 72.
    static constexpr int sampleRateHz = 49716;

    FmSynth();
    ~FmSynth();
    FmSynth(const FmSynth&) = delete;
    FmSynth& operator=(const FmSynth&) = delete;

    void write(uint8_t reg, uint8_t value);
    // Appends `count` mono samples.
    void render(size_t count, std::vector<int16_t>& out);

private:
    std::unique_ptr<CNemuopl> chip_;
    std::vector<short> stereo_;
};

}  // namespace machine
