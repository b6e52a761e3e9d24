// SPDX-License-Identifier: MIT
// The one converter from pixels to the loader's picture. Every decoder feeds
// it: the image library natively, the browser's own decoders in the web
// page's kit; the same pixels give the same picture.
//
// The picture is laid over black, scaled by pixman to fit 640x480 with its
// aspect kept (black bars where it does not fill), reduced by libimagequant
// to at most 234 colours (entries 0 to 233) with dithering, on the DAC's 6-bit
// levels so that it dithers with the colours the VGA shows. Entries 234 to 249
// are the ones the loader rotates during the show.
//
// Which pixels flow is chosen (picture_cycle.cpp): by default the brightest
// and most colourful sixteenth of the picture, as the built-in picture's neon and
// water; or the white pixels of a mask picture, or the pixels of a colour
// range. They get entries 234 to 249, in a ramp made of their own colours (or
// the ramp asked for), so that they shimmer around the colours they have.
//
// These files (picture_convert.*, picture_cycle.*) need only pixman and
// libimagequant (no image decoder, no libpng), so they compile for
// WebAssembly on their own.
#pragma once

#include <cstdint>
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
constexpr int paletteEntries = 256;

// Pictures larger than this many pixels are refused before their pixels are
// decoded (a 40-megapixel RGBA picture is 160 MB).
constexpr uint64_t largestDecodedPixels = 40'000'000;

// Decoded pixels: 8-bit red, green, blue and alpha (not premultiplied), rows
// from the top, with no colour management applied.
struct RgbaPixels {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4 bytes
};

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

// Which pixels of a converted picture flow in the show.
enum class CycleChoice {
    automatic,  // the brightest and most colourful pixels, at most one in 16 of the picture
    none,       // none: entries 234-249 hold `ramp`, unused
    mask,       // the white pixels of `cycleMask`, a picture of the same aspect
    colours,    // the pixels whose red, green and blue each lie within `cycleColours`
};

// The colours between two corners, each channel from low to high.
struct ColourRange {
    uint8_t low[3] = {0, 0, 0};
    uint8_t high[3] = {0, 0, 0};
};

struct PictureOptions {
    CycleChoice cycle = CycleChoice::automatic;
    RgbaPixels cycleMask;      // for CycleChoice::mask
    ColourRange cycleColours;  // for CycleChoice::colours
    // The flowing pixels' colours: a ramp of their own colours, or `ramp`
    // when `rampChosen` (and, with nothing flowing, `ramp` stands unused).
    bool rampChosen = false;
    CycleRamp ramp;
    std::string maskName = "the mask";  // for messages about the mask
    std::string maskWhat;               // what the note calls the mask's pixels; empty: "the white pixels of" it
};

// Converts `image` into `out`. On success report.notes say what was done
// (without the picture's name: the caller puts it in front); on failure
// report.error says why (an empty or oversized image, a buffer that does not
// match its size) and `out` is left alone.
ImportReport convertPicture(const RgbaPixels& image, const PictureOptions& options, PictureAsset& out);

// "RRGGBB:RRGGBB" (8-bit hex colours) into a ramp; false with a message.
bool parseCycleRamp(const std::string& text, CycleRamp& ramp, std::string& error);
// The same form into a colour range (the corners in any order).
bool parseColourRange(const std::string& text, ColourRange& range, std::string& error);
std::string cycleRampText(const CycleRamp& ramp);
// "rrggbb" for an 8-bit colour, as the options write colours.
std::string hexColour(uint8_t red, uint8_t green, uint8_t blue);
// A count as the notes write it: 4,245.
std::string thousands(size_t count);

// What the VGA shows for a DAC level: (v << 2) | (v >> 4) (a constant of the
// PNG writer's header, which needs no libpng to include).
using png_file::dacLevelOnScreen;
// The DAC level (0 to 63) whose colour on screen lies nearest to an 8-bit
// value: a rounding, so 255 is 63 and nothing is clipped.
uint8_t nearestDacLevel(uint8_t eightBit);

}  // namespace assetkit
