// SPDX-License-Identifier: MIT
#include "machine/opl2/fm_synth.h"

#include <adplug/nemuopl.h>

namespace machine {
namespace {
constexpr size_t chunkSamples = 1024;
}  // namespace

FmSynth::FmSynth() : chip_(std::make_unique<CNemuopl>(sampleRateHz)), stereo_(2 * chunkSamples) { chip_->init(); }

FmSynth::~FmSynth() = default;

void FmSynth::write(uint8_t reg, uint8_t value) { chip_->write(reg, value); }

void FmSynth::render(size_t count, std::vector<int16_t>& out) {
    // CNemuopl::update always fills interleaved left/right pairs. With the
    // OPL3 extensions off (the OPL2 register set) every channel goes to both
    // sides alike, so the left sample is the chip's mono output.
    out.reserve(out.size() + count);
    while (count > 0) {
        size_t n = count < chunkSamples ? count : chunkSamples;
        chip_->update(stereo_.data(), static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) out.push_back(stereo_[2 * i]);
        count -= n;
    }
}

}  // namespace machine
