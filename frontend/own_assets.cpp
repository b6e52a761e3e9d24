#include "frontend/own_assets.h"

#include "assetkit/end_screen_import.h"
#include "assetkit/image_slots.h"
#include "assetkit/picture_import.h"
#include "assetkit/song_import.h"

namespace frontend {
namespace {

bool take(const assetkit::ImportReport& report, const char* option, std::string& notes, std::string& error) {
    if (!report.ok()) {
        error = std::string(option) + ": " + report.error;
        return false;
    }
    for (const std::string& n : report.notes) notes += std::string(option) + ": " + n + "\n";
    return true;
}

}  // namespace

bool placeOwnAssets(const Options& options, std::string& notes, std::string& error) {
    assetkit::ImageAssets assets;
    assetkit::CycleRamp ramp;
    if (!options.cycleRamp.empty()) {
        if (options.picturePath.empty()) {
            error = "--ramp colours a converted picture; give the picture with --picture";
            return false;
        }
        if (!assetkit::parseCycleRamp(options.cycleRamp, ramp, error)) {
            error = "--ramp: " + error;
            return false;
        }
    }
    if (!options.picturePath.empty()) {
        assetkit::PictureAsset picture;
        if (!take(assetkit::importPicture(options.picturePath, ramp, picture), "--picture", notes, error)) return false;
        assets.picture = std::move(picture);
    }
    if (!options.endScreenPath.empty()) {
        ansi::Screen screen;
        if (!take(assetkit::importEndScreen(options.endScreenPath, screen), "--end-screen", notes, error)) return false;
        assets.endScreen = std::move(screen.cells);
    }
    if (!options.songPath.empty()) {
        std::vector<uint8_t> cmf;
        if (!take(assetkit::importSong(options.songPath, cmf), "--song", notes, error)) return false;
        assets.song = std::move(cmf);
    }
    assetkit::installInImage(assets);
    return true;
}

}  // namespace frontend
