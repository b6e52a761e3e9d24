// SPDX-License-Identifier: MIT
// The checks' one reader of the pictures and sounds the loader, the tools and
// DOSBox write: any PNG decoded by libpng to 8-bit RGB, and a PCM WAV walked
// chunk by chunk with what its header claims kept beside what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // R, G, B a pixel, row by row from the top

    // The pixels as 0x00RRGGBB, the form of machine::Frame.
    std::vector<uint32_t> packed() const;
};

// Any colour type and depth; an alpha channel is composed over black. False
// with the reason in `error` when the file is no readable PNG.
bool readPng(const std::string& path, RgbImage& out, std::string& error);

struct Wav {
    unsigned channels = 0, rateHz = 0, bitsPerSample = 0;
    uint32_t riffBytes = 0;  // the RIFF chunk's size field
    uint32_t dataBytes = 0;  // the data chunk's size field
    size_t dataAt = 0;       // where the data chunk's samples start
    size_t fileBytes = 0;
    // The 16-bit samples, channels interleaved: the whole frames of the data
    // chunk that lie inside the file.
    std::vector<int16_t> samples;

    // Whether the header's sizes are the file's: a writer that stopped half
    // way, or two that wrote one file, leaves them apart.
    bool sizesAgree() const { return riffBytes == fileBytes - 8 && dataAt + dataBytes == fileBytes; }
};

// A RIFF WAVE file with a PCM "fmt " chunk of 16-bit samples and a "data"
// chunk; chunks it does not know are passed over. False with the reason in
// `error` otherwise.
bool readWav(const std::string& path, Wav& out, std::string& error);

}  // namespace media
