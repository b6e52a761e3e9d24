// SPDX-License-Identifier: MIT
// The embedded assets, placed where the rest of the program reaches them.
// The picture, palette, end screen, song and driver image lie in the image's
// asset slots (embedded_slots.h). Band 0 and the palette live in one writable
// block: the colour cycling rotates palette entries in place, and the palette
// must lie directly behind band 0's pixels.
#include "program/assets/assets.h"

#include "program/assets/embedded_slots.h"

namespace assets {
namespace {

namespace stored = assets::embedded;

// Band 0's pixels with the palette directly behind them, filled by resetAssets.
FirstBandBlock firstBandBlock;

// The stored picture is the five bands one after another, 61,440 bytes each;
// a PictureBand is exactly that many bytes with byte alignment.
const PictureBand* storedBand(uint16_t band) {
    return reinterpret_cast<const PictureBand*>(stored::picture_data + static_cast<uint32_t>(band) * bandBytes);
}

}  // namespace

const PictureBand* const pictureBands[bandCount] = {
    &firstBandBlock.band, storedBand(1), storedBand(2), storedBand(3), storedBand(4),
};

Palette& picturePalette = firstBandBlock.palette;

const TextScreen& textScreen = *reinterpret_cast<const TextScreen*>(stored::end_screen_data);

const uint8_t (&cmfSong)[songSlotBytes] = *reinterpret_cast<const uint8_t (*)[songSlotBytes]>(stored::song_data);

const uint8_t (&fmDriverImage)[fmDriverImageBytes] =
    *reinterpret_cast<const uint8_t (*)[fmDriverImageBytes]>(stored::fm_driver_data);

void resetAssets() {
    const PictureBand& band0 = *storedBand(0);
    for (uint16_t i = 0; i < bandBytes; ++i) firstBandBlock.band.pixels[i] = band0.pixels[i];
    for (uint16_t i = 0; i < paletteBytes; ++i) firstBandBlock.palette.rgb[i] = stored::palette_data[i];
}

}  // namespace assets
