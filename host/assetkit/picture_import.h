// SPDX-License-Identifier: MIT
// The picture from a user's PNG.
//
// An indexed PNG of 640x480 is taken as it is: its pixel indices are the
// picture's, each palette value v becomes the DAC's 6-bit v >> 2 (the DAC
// shows the top six bits), and the pixels drawn in entries 234 to 249 are the
// ones that flow during the show.
//
// Any other PNG (true colour, grey, with alpha, or indexed of another size) is
// converted: laid over black, scaled to fit 640x480 with its aspect kept
// (black bars where it does not fill), reduced to at most 234 colours with
// dithering by libimagequant, which is told the DAC's 6-bit precision so that
// it dithers with the colours the VGA can show. Entries 234 to 249 get a
// 16-step ramp that the converted picture never uses (it only cycles); 250
// to 255 are black.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/assetkit/import_report.h"
#include "host/png_file/png_file.h"

namespace assetkit {

constexpr int pictureWidth = 640;
constexpr int pictureHeight = 480;
constexpr int firstCycledEntry = 234;
constexpr int cycledEntries = 16;
constexpr int convertedColours = firstCycledEntry;  // entries 0 to 233

struct PictureAsset {
    std::vector<uint8_t> pixels;   // 307,200 palette indices, rows from the top
    std::vector<uint8_t> palette;  // 256 entries of 6-bit red, green, blue
};

// The cycling ramp of a converted picture: from one colour to the other over
// entries 234 to 242 and back over 243 to 249, so that it flows without a seam.
struct CycleRamp {
    uint8_t from[3] = {0x00, 0x0C, 0x30};  // 8-bit red, green, blue: deep blue
    uint8_t to[3] = {0x90, 0xFF, 0xFF};    // to bright cyan
};

// "RRGGBB:RRGGBB" (8-bit hex colours) into a ramp; false with a message.
bool parseCycleRamp(const std::string& text, CycleRamp& ramp, std::string& error);
std::string cycleRampText(const CycleRamp& ramp);

// The DAC level (0 to 63) whose colour on screen, (v << 2) | (v >> 4), lies
// nearest to an 8-bit value: a rounding, so 255 is 63 and nothing is clipped.
uint8_t nearestDacLevel(uint8_t eightBit);
// What the VGA shows for a DAC level.
using png_file::dacLevelOnScreen;

ImportReport importPicture(const std::string& path, const CycleRamp& ramp, PictureAsset& out);
ImportReport importPictureBytes(const std::string& name, const std::vector<uint8_t>& file, const CycleRamp& ramp,
                                PictureAsset& out);

// The picture as the VGA shows it, an indexed PNG of 640x480 (palette values
// as the DAC shows them), into an open stream; false when libpng fails.
bool writePicturePng(std::FILE* stream, const PictureAsset& picture);

}  // namespace assetkit
