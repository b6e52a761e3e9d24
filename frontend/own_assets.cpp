/*
 * Imports the assets the options choose and installs them in the image only after the whole import
 * succeeds; a failed import returns before that.
 */
#include "frontend/own_assets.h"

#include "assetkit/asset_choice.h"

namespace frontend {

bool placeOwnAssets(const Options& options, std::vector<std::string>& notes, std::string& error) {
    assetkit::AssetChoice choice{options.picturePath, options.endScreenPath, options.songPath, options.cycleRamp};
    assetkit::ImageAssets assets;
    if (!assetkit::importChoice(choice, assets, notes, error)) return false;
    assetkit::installInImage(assets);
    return true;
}

}  // namespace frontend
