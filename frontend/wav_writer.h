// A WAV file written as the sound is made: 16-bit PCM, mono. The samples go to
// a file beside the target; finish() fills in the header's sizes and renames
// it, so an interrupted run leaves no half-written file under the name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace frontend {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();  // abandons an unfinished file
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int sampleRateHz, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    void append(const std::vector<int16_t>& samples);
    bool finish(std::string& error);
    void abandon();
    uint64_t sampleCount() const { return samples_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string partial_;
    uint64_t samples_ = 0;
    bool failed_ = false;
    int rate_ = 0;
};

}  // namespace frontend
