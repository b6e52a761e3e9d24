// SPDX-License-Identifier: MIT
// A WAV file written as the sound is made: 16-bit PCM, mono. The samples go to
// a temporary file beside the target; finish() fills in the header's sizes.
// A RIFF file counts its bytes in 32 bits: at the format's limit (about 12
// hours at the card's rate) the writer stops taking samples and says so, so
// the header never wraps round to a size that hides the sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/file_output/output_file.h"

namespace frontend {

// The most sound bytes a RIFF WAV can count: its RIFF size (36 + data) in 32 bits, whole samples.
constexpr uint64_t wavMaxDataBytes = (0xFFFFFFFFull - 36) & ~1ull;

class WavWriter {
public:
    explicit WavWriter(uint64_t maxDataBytes = wavMaxDataBytes) : maxDataBytes_(maxDataBytes) {}
    ~WavWriter();  // abandons an unfinished file of its own
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Writes a file of its own, renamed into place by finish().
    bool open(const std::string& path, int sampleRateHz, std::string& error);
    // Writes into `file`, which its owner commits after finish().
    bool open(file_output::OutputFile& file, int sampleRateHz, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    void append(const std::vector<int16_t>& samples);
    bool failed() const { return file_ && file_->failed(); }
    // The format's limit was reached: later samples were left out.
    bool full() const { return full_; }
    // What a user is told once the limit is reached.
    std::string fullNote() const;
    bool finish(std::string& error);
    void abandon();
    uint64_t sampleCount() const { return samples_; }

private:
    uint64_t maxDataBytes_;
    std::unique_ptr<file_output::OutputFile> own_;
    file_output::OutputFile* file_ = nullptr;
    uint64_t samples_ = 0;
    bool full_ = false;
    int rate_ = 0;
};

}  // namespace frontend
