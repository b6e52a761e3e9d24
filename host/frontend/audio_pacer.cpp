// SPDX-License-Identifier: MIT
#include "host/frontend/audio_pacer.h"

#include <samplerate.h>

#include <algorithm>
#include <stdexcept>

namespace frontend {
namespace {

// The control on the queue level e (seconds short of the lead): correction =
// kp*e + ki*integral(e). kp^2 = 4*ki is critically damped; a time constant of
// two seconds keeps the pitch steady while it follows a drift.
constexpr double kp = 1.0;
constexpr double ki = 0.25;
constexpr double levelSmoothingSeconds = 0.25;

}  // namespace

AudioPacer::AudioPacer(int inputRate, int deviceRate, double leadSeconds)
    : inputRate_(inputRate), deviceRate_(deviceRate), lead_(leadSeconds), level_(leadSeconds) {
    int error = 0;
    resampler_ = src_new(SRC_SINC_FASTEST, 1, &error);
    if (!resampler_) throw std::runtime_error(std::string("cannot start the resampler: ") + src_strerror(error));
}

AudioPacer::~AudioPacer() { src_delete(resampler_); }

void AudioPacer::restart() {
    level_ = lead_;
    integral_ = 0;
    correction_ = 0;
}

void AudioPacer::convert(const int16_t* samples, size_t count, size_t queuedFrames, std::vector<int16_t>& out) {
    if (count == 0) return;
    const double dt = static_cast<double>(count) / inputRate_;
    const double queued = static_cast<double>(queuedFrames) / deviceRate_;
    level_ += (queued - level_) * dt / (levelSmoothingSeconds + dt);
    const double shortBy = lead_ - level_;
    // The integral alone may hold the whole correction, no more (no wind-up).
    integral_ = std::clamp(integral_ + shortBy * dt, -maxCorrection / ki, maxCorrection / ki);
    correction_ = std::clamp(kp * shortBy + ki * integral_, -maxCorrection, maxCorrection);

    in_.resize(count);
    src_short_to_float_array(samples, in_.data(), static_cast<int>(count));
    const double ratio = deviceRate_ / inputRate_ * (1 + correction_);
    out_.resize(static_cast<size_t>(static_cast<double>(count) * ratio) + 64);
    SRC_DATA data{};
    data.data_in = in_.data();
    data.input_frames = static_cast<long>(count);
    data.src_ratio = ratio;
    while (data.input_frames > 0) {
        data.data_out = out_.data();
        data.output_frames = static_cast<long>(out_.size());
        if (int error = src_process(resampler_, &data)) {
            throw std::runtime_error(std::string("resampling the sound failed: ") + src_strerror(error));
        }
        size_t made = static_cast<size_t>(data.output_frames_gen);
        size_t at = out.size();
        out.resize(at + made);
        src_float_to_short_array(out_.data(), out.data() + at, static_cast<int>(made));
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        if (data.input_frames_used == 0 && made == 0) break;
    }
}

}  // namespace frontend
