// SPDX-License-Identifier: MIT
// The card's sound on its way to an audio device that keeps time by its own
// clock. The card makes 49,716 samples a second of virtual time, the window
// holds virtual time to the host's clock, and the device plays at its own
// rate by its own crystal, which drifts from the host's (SDL's disk driver,
// which paces itself with sleeps, by a few per cent). Topping the device's
// queue up with silence when it runs short and cutting it when it grows long
// loses tens of milliseconds at a time. Here every sample goes to the device:
// libsamplerate converts the stream to the device's rate, and the ratio is
// nudged, by at most maxCorrection, so that the queue ahead of the device
// stays near its lead: a proportional-integral control on the queue level,
// averaged over a quarter of a second because a device takes its samples
// in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SRC_STATE_tag;

namespace frontend {

class AudioPacer {
public:
    static constexpr double maxCorrection = 0.05;  // the ratio stays within 5% of the rates' own

    AudioPacer(int inputRate, int deviceRate, double leadSeconds);
    ~AudioPacer();
    AudioPacer(const AudioPacer&) = delete;
    AudioPacer& operator=(const AudioPacer&) = delete;

    // `samples`: the card's next samples; `queuedFrames`: what the device has
    // not played yet, measured now. Appends the device's frames to `out`.
    void convert(const int16_t* samples, size_t count, size_t queuedFrames, std::vector<int16_t>& out);
    // The device ran dry (the host stalled): the control starts again from
    // a queue at its lead.
    void restart();
    // The ratio's deviation from deviceRate/inputRate now: +0.02 when the
    // device takes 2% more than its rate says.
    double correction() const { return correction_; }

private:
    SRC_STATE_tag* resampler_ = nullptr;
    double inputRate_, deviceRate_, lead_;
    double level_;  // the queue, in seconds, averaged
    double integral_ = 0;
    double correction_ = 0;
    std::vector<float> in_, out_;
};

}  // namespace frontend
