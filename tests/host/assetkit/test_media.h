// SPDX-License-Identifier: MIT
// Small files for the asset tests, made here: PNGs of any colour type,
// Standard MIDI Files and CMF songs built byte by byte (tests/support/media
// reads the PNGs and WAVs back).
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

// An indexed 8-bit PNG: `palette` (at most 256 colours) and each pixel's entry.
void writeIndexed(const std::filesystem::path& path, int width, int height, const std::vector<Rgba>& palette,
                  const std::function<int(int, int)>& index);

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
