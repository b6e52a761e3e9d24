// SPDX-License-Identifier: MIT
#include "host/assetkit/asset_choice.h"

#include "host/assetkit/end_screen_import.h"
#include "host/assetkit/song_import.h"

namespace assetkit {
namespace {

bool take(const ImportReport& report, const char* option, std::vector<std::string>& notes, std::string& error) {
    if (!report.ok()) {
        error = std::string(option) + ": " + report.error;
        return false;
    }
    for (const std::string& n : report.notes) notes.push_back(std::string(option) + ": " + n);
    return true;
}

}  // namespace

bool importChoice(const AssetChoice& choice, ImageAssets& assets, std::vector<std::string>& notes, std::string& error) {
    PictureOptions pictureOptions;
    if (!choice.cycleRamp.empty()) {
        if (choice.picturePath.empty()) {
            error = "--ramp colours a converted picture; give the picture with --picture";
            return false;
        }
        if (!parseCycleRamp(choice.cycleRamp, pictureOptions.ramp, error)) {
            error = "--ramp: " + error;
            return false;
        }
    }
    if (!choice.picturePath.empty()) {
        PictureAsset picture;
        if (!take(importPicture(choice.picturePath, pictureOptions, picture), "--picture", notes, error)) return false;
        assets.picture = std::move(picture);
    }
    if (!choice.endScreenPath.empty()) {
        ansi::Screen screen;
        if (!take(importEndScreen(choice.endScreenPath, screen), "--end-screen", notes, error)) return false;
        assets.endScreen = std::move(screen.cells);
    }
    if (!choice.songPath.empty()) {
        std::vector<uint8_t> cmf;
        if (!take(importSong(choice.songPath, cmf), "--song", notes, error)) return false;
        assets.song = std::move(cmf);
    }
    return true;
}

}  // namespace assetkit
