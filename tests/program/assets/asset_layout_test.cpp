// SPDX-License-Identifier: MIT
// The assets as the program reaches them: the band layout of the picture, the
// palette behind band 0, the end screen's blank rows, the song's header and
// the driver image's signature.
#include <gtest/gtest.h>

#include <cstring>

#include "program/assets/assets.h"
#include "program/assets/embedded_slots.h"

namespace {

namespace stored = assets::embedded;

// Compares the assets in memory with the embedded stored data, by address where the layout matters
// and by value where the content does. The fixture calls resetAssets before each test, because the
// palette and band 0 are writable and the last test changes them on purpose. The size checks come
// first in the file, since the later tests index the stored arrays by those sizes. wordAt reads
// the little-endian words of the song header and the driver image, low byte first.
uint16_t wordAt(const uint8_t* bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

class AssetLayout : public testing::Test {
protected:
    void SetUp() override { assets::resetAssets(); }
};

TEST_F(AssetLayout, StoredFilesHaveTheSizesTheLayoutAssumes) {
    EXPECT_EQ(stored::picture_size, uint32_t{assets::bandBytes} * assets::bandCount);
    EXPECT_EQ(stored::palette_size, uint32_t{assets::paletteBytes});
    EXPECT_EQ(stored::end_screen_size, uint32_t{assets::textScreenBytes});
    EXPECT_EQ(stored::song_size, uint32_t{assets::cmfSongBytes});
    EXPECT_EQ(stored::fm_driver_size, uint32_t{assets::fmDriverImageBytes});
}

// A pixel's band is y / bandRows and its byte is (y % bandRows) * 640 + x. For (639, 479) that is
// band 4, row 95, byte 95 * 640 + 639 = 61439, the last byte of a band.
TEST_F(AssetLayout, PicturePixelsLieInTheirBands) {
    struct Case {
        uint16_t x, y, band;
        uint16_t byte;
    };
    const Case cases[] = {
        {0, 0, 0, 0},         {639, 95, 0, 61439}, {0, 96, 1, 0},
        {639, 191, 1, 61439}, {320, 288, 3, 320},  {639, 479, 4, 61439},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel (" << c.x << ", " << c.y << ")");
        // Comparing addresses checks the table's band and byte against the formula, even where
        // neighbouring pixels have the same colour.
        EXPECT_EQ(&assets::pictureBands[c.band]->pixels[c.byte],
                  &assets::pictureBands[c.y / assets::bandRows]->pixels[(c.y % assets::bandRows) * 640 + c.x]);
        // The stored picture is one flat array, so the index does not restart at each band; it
        // reaches 307199 for the last pixel, beyond 16 bits.
        EXPECT_EQ(assets::pictureBands[c.band]->pixels[c.byte], stored::picture_data[uint32_t{c.y} * assets::pictureWidth + c.x]);
    }
    // Every pixel, so a shifted or swapped band cannot hide between the corners.
    for (uint32_t y = 0; y < assets::pictureHeight; ++y) {
        // A whole row can be compared at once because a band holds complete rows, so no row
        // crosses from one band into the next.
        ASSERT_EQ(std::memcmp(&assets::pictureBands[y / assets::bandRows]->pixels[(y % assets::bandRows) * assets::pictureWidth],
                              &stored::picture_data[y * assets::pictureWidth], assets::pictureWidth),
                  0)
            << "row " << y;
    }
}

TEST_F(AssetLayout, PaletteIsSixBitAndLiesDirectlyBehindBandZero) {
    const uint8_t* afterBand0 = assets::pictureBands[0]->pixels + assets::bandBytes;
    // The casts to void pointers make a failure print addresses; gtest would print byte pointers
    // as text.
    EXPECT_EQ(static_cast<const void*>(assets::picturePalette.rgb), static_cast<const void*>(afterBand0));
    for (int i = 0; i < assets::paletteBytes; ++i) {
        // 63 is the largest value a six-bit colour component can hold.
        EXPECT_LE(assets::picturePalette.rgb[i], 63) << "palette byte " << i;
        EXPECT_EQ(assets::picturePalette.rgb[i], stored::palette_data[i]) << "palette byte " << i;
    }
}

TEST_F(AssetLayout, PictureShowsTheCycledEntries) {
    // The show only moves if the picture shows palette entries 234 to 249.
    int cycled = 0;
    // Each comparison adds 0 or 1, so the sum counts matching pixels over all bands.
    for (const assets::PictureBand* band : assets::pictureBands)
        for (uint8_t p : band->pixels) cycled += p >= 234 && p <= 249;
    EXPECT_GT(cycled, 1000);
}

TEST_F(AssetLayout, TextScreenIsStoredInPlaceWithBlankHiddenRows) {
    // Equal addresses mean that the text screen is the stored data itself and not a copy of it.
    EXPECT_EQ(static_cast<const void*>(assets::textScreen.cells), static_cast<const void*>(stored::end_screen_data));
    EXPECT_EQ(assets::textScreen.cells[3998], ' ');   // row 24, column 79: character
    EXPECT_EQ(assets::textScreen.cells[3999], 0x0F);  // and attribute
    // A row is 80 cells of two bytes, so 23 * 160 = 3680 is the first byte of row 23. Stepping by
    // two keeps the character at the even offset and its attribute at the odd one.
    for (int at = 23 * 160; at < assets::textScreenBytes; at += 2) {
        EXPECT_EQ(assets::textScreen.cells[at], ' ') << "byte " << at;
        EXPECT_EQ(assets::textScreen.cells[at + 1], 0x0F) << "byte " << at + 1;
    }
    int drawn = 0;
    for (int at = 0; at < 23 * 160; at += 2) drawn += assets::textScreen.cells[at] != ' ';
    EXPECT_GT(drawn, 200) << "the visible rows hold the end screen's art";
}

TEST_F(AssetLayout, SongHeaderPlacesTheInstrumentsRightBeforeTheMusic) {
    EXPECT_EQ(sizeof assets::cmfSong, size_t{assets::songSlotBytes});
    // The slot may be longer than the song; whatever lies behind the song must be zero. ASSERT
    // stops at the first wrong byte instead of reporting the whole tail.
    for (size_t at = assets::cmfSongBytes; at < sizeof assets::cmfSong; ++at) ASSERT_EQ(assets::cmfSong[at], 0) << "slot byte " << at;
    EXPECT_EQ(std::memcmp(assets::cmfSong, "CTMF", 4), 0);
    const uint16_t instruments = wordAt(assets::cmfSong, 0x06), music = wordAt(assets::cmfSong, 0x08), count = wordAt(assets::cmfSong, 0x24);
    EXPECT_EQ(instruments, 0x28);
    EXPECT_EQ(count, 10);
    // Ten records of 16 bytes from 0x28 end at 40 + 160 = 200, which is 0xC8, so there is no gap
    // before the music.
    EXPECT_EQ(instruments + count * 16, music);
    EXPECT_EQ(music, 0xC8);
}

TEST_F(AssetLayout, DriverImageCarriesItsSignatureAndFitsItsBlock) {
    EXPECT_EQ(sizeof assets::fmDriverImage, size_t{5300});
    // 332 blocks of 16 bytes make 5312, which leaves 12 bytes spare behind the 5300 of the image.
    EXPECT_LE(sizeof assets::fmDriverImage, size_t{332 * 16});
    EXPECT_EQ(std::memcmp(assets::fmDriverImage + 3, "FMDRV", 5), 0);
    EXPECT_EQ(wordAt(assets::fmDriverImage, 0x0B), 0x0100);
}

TEST_F(AssetLayout, ResetRestoresTheStoredPaletteAndBandZero) {
    const uint8_t stored234 = stored::palette_data[234 * 3];
    // XOR with a nonzero value changes the byte whatever it holds, so the test cannot pass by
    // writing back the stored value. The places are the first byte of entry 234, the last palette
    // byte and the last pixel of band 0.
    assets::picturePalette.rgb[234 * 3] = static_cast<uint8_t>(stored234 ^ 0x3F);
    assets::picturePalette.rgb[767] = static_cast<uint8_t>(stored::palette_data[767] ^ 0x01);
    // The band table hands out pointers to const, hence the cast; band 0 has to lie in writable
    // memory for this.
    const_cast<assets::PictureBand*>(assets::pictureBands[0])->pixels[61439] ^= 0xFF;
    assets::resetAssets();
    EXPECT_EQ(std::memcmp(assets::picturePalette.rgb, stored::palette_data, assets::paletteBytes), 0);
    EXPECT_EQ(std::memcmp(assets::pictureBands[0]->pixels, stored::picture_data, assets::bandBytes), 0);
}

}  // namespace
