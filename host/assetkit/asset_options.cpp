// SPDX-License-Identifier: MIT
#include "host/assetkit/asset_options.h"

#include "host/assetkit/picture_import.h"

namespace assetkit {
namespace {

std::function<std::string(const std::string&)> into(std::string& target) {
    return [&target](const std::string& value) {
        target = value;
        return std::string();
    };
}

}  // namespace

std::vector<options::Option> assetOptions(AssetChoice& choice) {
    using options::Takes;
    return {
        {"--picture", "FILE", Takes::fileName,
         "a JPEG, PNG, GIF, WebP, BMP, TGA, SVG, TIFF or HEIF picture; an indexed "
         "640x480 PNG is taken as it is: its pixels in palette entries 234-249 are "
         "the ones whose colours flow in the show; any other picture is scaled to "
         "fit 640x480 (black bars keep its aspect) and reduced to 234 colours with "
         "dithering, entries 234-249 then hold a cycling ramp the picture does not use",
         into(choice.picturePath)},
        {"--ramp", "FROM:TO", Takes::value, "that ramp, two hex colours (default 000c30:90ffff)",
         [&choice](const std::string& value) {
             CycleRamp ramp;
             std::string error;
             if (!parseCycleRamp(value, ramp, error)) return "--ramp: " + error;
             choice.cycleRamp = value;
             return std::string();
         }},
        {"--end-screen", "FILE", Takes::fileName,
         "ANSI art (.ans, SAUCE and iCE colours understood) or a 4000-byte .bin of "
         "cells; 80x25 at most, rows 24 and 25 blank",
         into(choice.endScreenPath)},
        {"--song", "FILE", Takes::fileName,
         "a CMF song, or a MIDI file (format 0 or 1) converted to CMF with our "
         "instrument bank; what was converted and dropped is reported",
         into(choice.songPath)},
    };
}

}  // namespace assetkit
