// SPDX-License-Identifier: MIT
#include "host/frontend/own_assets.h"

#include "host/assetkit/asset_choice.h"
#include "host/assetkit/file_bytes.h"

namespace frontend {

bool placeOwnAssets(const Options& options, std::vector<std::string>& notes, std::string& error) {
    const assetkit::AssetChoice& choice = options.assets;
    // An output over an input would replace the user's own file with the run's.
    std::vector<std::string> outputs = {options.wavPath, options.recordPath, options.tracePath};
    for (const ScreenshotRequest& shot : options.screenshots) outputs.push_back(shot.path);
    if (!assetkit::outputsSpareInputs({choice.picturePath, choice.endScreenPath, choice.songPath}, outputs, error))
        return false;
    assetkit::ImageAssets assets;
    if (!assetkit::importChoice(choice, assets, notes, error)) return false;
    assetkit::installInImage(assets);
    return true;
}

}  // namespace frontend
