/*
 * Streams 16-bit samples to disk behind a 44-byte header whose sizes are known only at the end.
 * open() writes that header with a data size of zero, append() adds and counts samples, and
 * finish() rewrites it with the final count. Write errors on the way are only remembered in
 * failed_, so finish() is where the caller learns of them.
 */
#include "frontend/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace frontend {
namespace {

constexpr size_t headerBytes = 44;

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// RIFF/WAVE with one "fmt " chunk (PCM, mono, 16-bit) and one "data" chunk.
void header(uint8_t* h, int sampleRateHz, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36; 100 samples give 36 + 200 =
    // 236.
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // channels
    put32(h + 24, static_cast<uint32_t>(sampleRateHz));
    put32(h + 28, static_cast<uint32_t>(sampleRateHz) * 2);  // bytes per second
    put16(h + 32, 2);                                         // bytes per frame
    put16(h + 34, 16);                                        // bits per sample
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

}  // namespace

WavWriter::~WavWriter() { abandon(); }

bool WavWriter::open(const std::string& path, int sampleRateHz, std::string& error) {
    abandon();
    path_ = path;
    partial_ = path + ".part";
    file_ = std::fopen(partial_.c_str(), "wb");
    if (!file_) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t h[headerBytes];
    header(h, sampleRateHz, 0);
    samples_ = 0;
    // A short write here does not fail open(); the assignment also clears any failure left from an
    // earlier file.
    failed_ = std::fwrite(h, 1, sizeof h, file_) != sizeof h;
    rate_ = sampleRateHz;
    return true;
}

void WavWriter::append(const std::vector<int16_t>& samples) {
    if (!file_ || samples.empty()) return;
    uint8_t buffer[4096];
    size_t i = 0;
    while (i < samples.size()) {
        size_t n = 0;
        // A full block is 2048 samples, so 5000 go out as 2048, 2048 and 904.
        for (; n < sizeof buffer / 2 && i < samples.size(); ++n, ++i) {
            put16(buffer + 2 * n, static_cast<uint16_t>(samples[i]));
        }
        if (std::fwrite(buffer, 2, n, file_) != n) failed_ = true;
    }
    samples_ += samples.size();
}

bool WavWriter::finish(std::string& error) {
    if (!file_) return true;
    // A RIFF chunk size is 32 bits: a WAV holds at most about 12 hours at this rate.
    uint32_t dataBytes = static_cast<uint32_t>(samples_ * 2 > 0xFFFFFFF0u ? 0xFFFFFFF0u : samples_ * 2);
    uint8_t h[headerBytes];
    header(h, rate_, dataBytes);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
    // Closing flushes buffered data, so a write error may surface only here, before the rename.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_ || std::rename(partial_.c_str(), path_.c_str()) != 0) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        std::remove(partial_.c_str());
        return false;
    }
    return true;
}

void WavWriter::abandon() {
    if (!file_) return;
    std::fclose(file_);
    // Null makes a repeated call, such as the destructor's, do nothing.
    file_ = nullptr;
    std::remove(partial_.c_str());
}

}  // namespace frontend
