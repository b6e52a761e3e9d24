// SPDX-License-Identifier: MIT
// The assets the program carries: the picture in five bands with its palette,
// the end screen, the song and the FM music driver's image. Each is one static
// object at a fixed address for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace assets {
constexpr uint16_t pictureWidth = 640;
constexpr uint16_t pictureHeight = 480;
constexpr uint16_t bandRows = 96;
constexpr uint16_t bandCount = 5;
constexpr uint16_t bandBytes = 61440;  // 96 rows of 640: every byte has a 16-bit offset
constexpr uint16_t paletteEntries = 256;
constexpr uint16_t paletteBytes = 768;
constexpr uint16_t textColumns = 80;
constexpr uint16_t textRows = 25;
constexpr uint16_t textScreenBytes = 4000;
constexpr uint16_t cmfSongBytes = 9542;  // the song the program ships with
// The song's place in the image: any CMF of up to this many bytes, at its start.
// 4,095 paragraphs: every byte of it lies within one 16-bit offset range.
constexpr uint16_t songSlotBytes = 0xFFF0;
constexpr uint16_t fmDriverImageBytes = 5300;

// 96 rows of 640 palette indices; row r at bytes 640r to 640r + 639.
struct PictureBand {
    uint8_t pixels[bandBytes];
};

// 256 entries of red, green, blue, each a 6-bit DAC intensity; entry k at 3k.
struct Palette {
    uint8_t rgb[paletteBytes];
};

// Band 0 with the palette stored right behind its pixels, in one block.
struct FirstBandBlock {
    PictureBand band;
    Palette palette;
};

// 25 rows of 80 cells of (character, attribute); the cell at row r, column x
// is at byte 160r + 2x, the layout of text memory.
struct TextScreen {
    uint8_t cells[textScreenBytes];
};

// Band k holds picture rows 96k to 96k + 95.
extern const PictureBand* const pictureBands[bandCount];
// Working memory: the colour cycling rotates entries 234 to 249 in place.
extern Palette& picturePalette;
// The stored bytes themselves, reached where they lie in the executable.
extern const TextScreen& textScreen;
// The song's slot: the CMF file at its start.
extern const uint8_t (&cmfSong)[songSlotBytes];
extern const uint8_t (&fmDriverImage)[fmDriverImageBytes];

// Program start: every asset as stored in the executable (the palette's
// cycled entries back to their stored colours).
void resetAssets();

}  // namespace assets
