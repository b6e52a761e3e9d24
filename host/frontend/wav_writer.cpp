// SPDX-License-Identifier: MIT
#include "host/frontend/wav_writer.h"

#include <cstring>

namespace frontend {
namespace {

// Writes mono 16-bit sound to a WAV file while the sound is still being made. open() puts down a
// header with a data size of zero, append() adds samples behind it and counts them, and finish()
// goes back to the start to fill in the sizes. file_ is the file written to and is null when none
// is open; own_ is set only when the writer made that file itself and must commit it.
constexpr size_t headerBytes = 44;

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
    // The 36 are the header bytes after this field: 44 less the first 8.
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // channels
    put32(h + 24, static_cast<uint32_t>(sampleRateHz));
    put32(h + 28, static_cast<uint32_t>(sampleRateHz) * 2);  // bytes per second
    put16(h + 32, 2);                                        // bytes per frame
    put16(h + 34, 16);                                       // bits per sample
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

}  // namespace

WavWriter::~WavWriter() { abandon(); }

bool WavWriter::open(const std::string& path, int sampleRateHz, std::string& error) {
    abandon();
    own_ = std::make_unique<file_output::OutputFile>();
    if (!own_->create(path, error)) {
        own_.reset();
        return false;
    }
    return open(*own_, sampleRateHz, error);
}

bool WavWriter::open(file_output::OutputFile& file, int sampleRateHz, std::string& error) {
    // There is no abandon() here, because the other open() may just have set own_ to this very
    // file.
    file_ = &file;
    rate_ = sampleRateHz;
    samples_ = 0;
    full_ = false;
    uint8_t h[headerBytes];
    header(h, sampleRateHz, 0);
    if (!file_->write(h, sizeof h)) {
        error = file_->error();
        abandon();
        return false;
    }
    return true;
}

void WavWriter::append(const std::vector<int16_t>& samples) {
    if (!file_ || samples.empty() || full_) return;
    // Counted in samples. With a limit of 10 bytes and 3 samples written, room is 2: a batch of 4
    // is cut to 2. A batch of exactly 2 sets full_ as well.
    uint64_t room = (maxDataBytes_ / 2) - samples_;
    size_t count = samples.size();
    if (count >= room) {
        count = static_cast<size_t>(room);
        full_ = true;
    }
    uint8_t buffer[4096];
    size_t i = 0;
    while (i < count) {
        size_t n = 0;
        for (; n < sizeof buffer / 2 && i < count; ++n, ++i) put16(buffer + 2 * n, static_cast<uint16_t>(samples[i]));
        if (!file_->write(buffer, 2 * n)) return;
    }
    samples_ += count;
}

std::string WavWriter::fullNote() const {
    // At 49,716 Hz the default limit of 2,147,483,629 samples gives 43,195 whole seconds, or 11 h
    // 59 min 55 s. Ask before finish(), which clears file_ and so leaves the note empty.
    uint64_t seconds = rate_ > 0 ? samples_ / static_cast<uint64_t>(rate_) : 0;
    return file_ ? file_->path() + " holds the first " + std::to_string(seconds / 3600) + " h " +
                       std::to_string(seconds / 60 % 60) + " min " + std::to_string(seconds % 60) +
                       " s of sound, as much as a WAV file can count (4 GiB); the rest is not in it"
                 : std::string();
}

bool WavWriter::finish(std::string& error) {
    if (!file_) return true;
    uint8_t h[headerBytes];
    header(h, rate_, static_cast<uint32_t>(samples_ * 2));
    bool ok = file_->seek(0) && file_->write(h, sizeof h);
    if (!ok) error = file_->error();
    if (own_) ok = own_->commit(error) && ok;
    file_ = nullptr;
    own_.reset();
    return ok;
}

void WavWriter::abandon() {
    if (own_) own_->abandon();
    own_.reset();
    file_ = nullptr;
}

}  // namespace frontend
