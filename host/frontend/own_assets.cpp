// SPDX-License-Identifier: MIT
#include "host/frontend/own_assets.h"

#include <algorithm>

#include "host/assetkit/asset_choice.h"
#include "host/assetkit/file_bytes.h"
#include "program/assets/assets.h"
#include "program/assets/embedded_slots.h"

namespace frontend {
namespace {

// The program linked into the loader carries its assets in slots; the user's
// own go into them before it starts, as make_loader_exe fills LOADER.EXE's.
namespace slot = assets::embedded;

assetkit::ImageAssets captureBuiltIns() {
    assetkit::ImageAssets a;
    a.picture =
        assetkit::PictureAsset{std::vector<uint8_t>(slot::picture_data, slot::picture_data + slot::picture_size),
                               std::vector<uint8_t>(slot::palette_data, slot::palette_data + slot::palette_size)};
    a.endScreen = std::vector<uint8_t>(slot::end_screen_data, slot::end_screen_data + slot::end_screen_size);
    a.song = std::vector<uint8_t>(slot::song_data, slot::song_data + slot::song_size);
    return a;
}

// The assets the program was built with, as the slots held them at start.
const assetkit::ImageAssets& builtInAssets() {
    static const assetkit::ImageAssets builtIns = captureBuiltIns();
    return builtIns;
}

void fill(uint8_t* slotBytes, size_t capacity, const std::vector<uint8_t>& bytes) {
    size_t n = std::min(capacity, bytes.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<long>(n), slotBytes);
    std::fill(slotBytes + n, slotBytes + capacity, 0);
}

// The given assets into their slots; every asset not given goes back to the
// one the program was built with.
void installInImage(const assetkit::ImageAssets& assets) {
    const assetkit::ImageAssets& original = builtInAssets();
    const assetkit::PictureAsset& picture = assets.picture ? *assets.picture : *original.picture;
    fill(slot::picture_data, slot::picture_size, picture.pixels);
    fill(slot::palette_data, slot::palette_size, picture.palette);
    fill(slot::end_screen_data, slot::end_screen_size, assets.endScreen ? *assets.endScreen : *original.endScreen);
    const std::vector<uint8_t>& song = assets.song ? *assets.song : *original.song;
    fill(slot::song_data, assets::songSlotBytes, song);
    slot::song_size = static_cast<uint32_t>(std::min<size_t>(song.size(), assets::songSlotBytes));
}

}  // namespace

bool placeOwnAssets(const Options& options, std::vector<std::string>& notes, std::string& error) {
    const assetkit::AssetChoice& choice = options.assets;
    // An output over an input would replace the user's own file with the run's.
    std::vector<std::string> outputs = {options.wavPath, options.recordPath, options.tracePath,
                                        options.endScreenAnsiPath};
    for (const ScreenshotRequest& shot : options.screenshots) outputs.push_back(shot.path);
    for (const std::string& kept : assetkit::choiceOutputs(choice)) outputs.push_back(kept);
    if (!assetkit::outputsSpareInputs(choice.inputPaths(), outputs, error))
        return false;
    assetkit::ImageAssets assets;
    if (!assetkit::importChoice(choice, assets, notes, error)) return false;
    installInImage(assets);
    return true;
}

std::vector<uint8_t> carriedSong() { return std::vector<uint8_t>(slot::song_data, slot::song_data + slot::song_size); }

}  // namespace frontend
