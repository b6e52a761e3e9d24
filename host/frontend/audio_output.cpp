// SPDX-License-Identifier: MIT
#include "host/frontend/audio_output.h"

#include <algorithm>

#include "host/frontend/host_quirks.h"

namespace frontend {
namespace {

constexpr int deviceBlockFrames = 1024;
// A queue this long means the device has stopped taking samples (its stream
// was suspended): it is started again from the lead rather than let grow.
constexpr double stalledSeconds = 0.5;

}  // namespace

AudioOutput::~AudioOutput() { close(); }

void AudioOutput::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    heard_ = false;
}

void AudioOutput::open(int inputRate, std::string& note) {
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        note = std::string("no audio (") + SDL_GetError() + "); running silent";
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = inputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = deviceBlockFrames;
    // The device's own rate: the pacer converts to it, SDL need not convert again.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        note = std::string("no audio device (") + SDL_GetError() + "); running silent";
        return;
    }
    if (std::string(SDL_GetCurrentAudioDriver()) == "dummy") {
        note = "SDL's dummy audio driver (SDL_AUDIODRIVER=dummy) plays nothing; running silent";
        return;
    }
    heard_ = true;
    deviceRate_ = have.freq;
    // Two of the device's blocks and some room: the queue never runs dry
    // between its takes.
    double blockSeconds = static_cast<double>(have.samples) / have.freq;
    double lead = std::max(leadSeconds, 2.5 * blockSeconds);
    leadFrames_ = static_cast<size_t>(lead * deviceRate_);
    pacer_ = std::make_unique<AudioPacer>(inputRate, deviceRate_, lead);
}

void AudioOutput::queueSilence(size_t frames) {
    std::vector<int16_t> silence(frames, 0);
    SDL_QueueAudio(device_, silence.data(), static_cast<uint32_t>(silence.size() * sizeof(int16_t)));
}

void AudioOutput::start() {
    if (!device_) return;
    if (heard_) queueSilence(leadFrames_);
    SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::play(const std::vector<int16_t>& samples) {
    if (!heard_ || samples.empty()) return;
    size_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(int16_t);
    if (queued == 0 || queued > static_cast<size_t>(stalledSeconds * deviceRate_)) {
        // The device has played everything (the host stalled and the device
        // played silence meanwhile) or stopped playing: the lead again.
        SDL_ClearQueuedAudio(device_);
        queueSilence(leadFrames_);
        pacer_->restart();
        queued = leadFrames_;
    }
    out_.clear();
    pacer_->convert(samples.data(), samples.size(), queued, out_);
    if (!out_.empty()) SDL_QueueAudio(device_, out_.data(), static_cast<uint32_t>(out_.size() * sizeof(int16_t)));
}

void AudioOutput::stop() {
    if (!device_) return;
    SDL_PauseAudioDevice(device_, 1);
    SDL_ClearQueuedAudio(device_);
}

void AudioOutput::pause() {
    if (device_) SDL_PauseAudioDevice(device_, 1);
}

}  // namespace frontend
