// SPDX-License-Identifier: MIT
#include "host/assetkit/image_slots.h"

#include <algorithm>

#include "program/assets/assets.h"
#include "program/assets/embedded_slots.h"

namespace assetkit {
namespace {

namespace slot = assets::embedded;

ImageAssets captureBuiltIns() {
    ImageAssets a;
    a.picture = PictureAsset{std::vector<uint8_t>(slot::picture_data, slot::picture_data + slot::picture_size),
                             std::vector<uint8_t>(slot::palette_data, slot::palette_data + slot::palette_size)};
    a.endScreen = std::vector<uint8_t>(slot::end_screen_data, slot::end_screen_data + slot::end_screen_size);
    a.song = std::vector<uint8_t>(slot::song_data, slot::song_data + slot::song_size);
    return a;
}

// Bytes beyond the capacity are dropped without an error, and a shorter asset is padded with zeros
// so nothing of the previous one remains: 3,990 bytes in a 4,000-byte slot leave 10 zeros.
void fill(uint8_t* slotBytes, size_t capacity, const std::vector<uint8_t>& bytes) {
    size_t n = std::min(capacity, bytes.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<long>(n), slotBytes);
    std::fill(slotBytes + n, slotBytes + capacity, 0);
}

}  // namespace

// The slots are copied on the first call only, so that call must come before anything overwrites
// them.
const ImageAssets& builtInAssets() {
    static const ImageAssets builtIns = captureBuiltIns();
    return builtIns;
}

void installInImage(const ImageAssets& assets) {
    // Fetched before the first fill, since the capture reads the same slots that are written
    // below. An asset left out therefore returns to the built-in one, even after an earlier
    // install replaced it.
    const ImageAssets& original = builtInAssets();
    const PictureAsset& picture = assets.picture ? *assets.picture : *original.picture;
    fill(slot::picture_data, slot::picture_size, picture.pixels);
    fill(slot::palette_data, slot::palette_size, picture.palette);
    fill(slot::end_screen_data, slot::end_screen_size, assets.endScreen ? *assets.endScreen : *original.endScreen);
    const std::vector<uint8_t>& song = assets.song ? *assets.song : *original.song;
    fill(slot::song_data, assets::songSlotBytes, song);
    // Capped as fill caps the copy, so the size never counts bytes that were cut off.
    slot::song_size = static_cast<uint32_t>(std::min<size_t>(song.size(), assets::songSlotBytes));
}

}  // namespace assetkit
