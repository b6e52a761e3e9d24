// SPDX-License-Identifier: MIT
// Small files for the asset tests, made and read here: PNGs of any colour
// type, WAV samples, Standard MIDI Files and CMF songs built byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_media {

struct Rgba {
    int r, g, b, a = 255;
};

// A PNG of any colour type and depth whose pixels `colour` gives (8-bit values,
// repeated into both bytes of a 16-bit sample).
void writeImage(const std::filesystem::path& path, int width, int height, int colourType, int bitDepth,
                const std::function<Rgba(int, int)>& colour);
// Any PNG decoded to 8-bit RGB; empty when it cannot be read.
std::vector<uint8_t> readPngRgb(const std::filesystem::path& path, int& width, int& height);

// The samples of a mono 16-bit PCM WAV and its rate; empty when it is not one.
std::vector<int16_t> readWav(const std::filesystem::path& path, int& rateHz);

// A variable-length quantity as a Standard MIDI File writes it.
std::string quantity(uint32_t value);
// A whole SMF: header of `format`, `division` ticks a quarter, one "MTrk" per
// element of `tracks` (each the events, delta times included, without the
// end-of-track event, which is added).
std::string midiFile(int format, int division, const std::vector<std::string>& tracks);
std::string bytes(std::initializer_list<int> values);

// A CMF 1.1 file: header with `clock` ticks a second, `instruments` records of
// 16 bytes right after it, then `music`.
std::string cmfFile(int clock, int instruments, const std::string& music);

}  // namespace test_media
