// SPDX-License-Identifier: MIT
// The card's sound through SDL's default audio device, opened at the device's
// own rate. An AudioPacer resamples every sample to the device and to its
// clock's drift, keeping a short lead queued ahead of it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/frontend/audio_pacer.h"

namespace frontend {

class AudioOutput {
public:
    // How far ahead of the picture the sound is queued, at least.
    static constexpr double leadSeconds = 0.060;

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the device for a stream of `inputRate` samples a second. Without
    // a device, or with SDL's dummy driver, `note` says why the run is silent.
    void open(int inputRate, std::string& note);
    // A device is open and plays what it is given.
    bool heard() const { return heard_; }
    bool isOpen() const { return device_ != 0; }
    // Queues the lead in silence and starts the device.
    void start();
    // The card's newest samples.
    void play(const std::vector<int16_t>& samples);
    // Stops at once, dropping what is queued.
    void stop();
    void close();
    // Pauses the device after what is queued has had its time to play out.
    void pause();

private:
    void queueSilence(size_t frames);

    SDL_AudioDeviceID device_ = 0;
    bool heard_ = false;
    int deviceRate_ = 0;
    size_t leadFrames_ = 0;
    std::unique_ptr<AudioPacer> pacer_;
    std::vector<int16_t> out_;
};

}  // namespace frontend
