// SPDX-License-Identifier: MIT
// The picture from a user's file.
//
// An indexed PNG of 640x480 is taken as it is (unless conversion is asked
// for): its pixel indices are the picture's, each palette value v becomes the
// DAC's 6-bit v >> 2 (the DAC shows the top six bits), and the pixels drawn
// in entries 234 to 249 are the ones that flow during the show; the notes say
// how many, and warn when those entries are no ramp (an ordinary 256-colour
// PNG's are any colours, which then flash).
//
// Any other picture is decoded to RGBA and converted (picture_convert.h). An
// indexed PNG of another size whose entries 234-249 are a ramp its pixels
// use was drawn to cycle: those pixels are the ones that flow when the
// converted picture's cycling is left to the kit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/assetkit/import_report.h"
#include "host/assetkit/picture_convert.h"

namespace assetkit {

// `forceConversion` converts an indexed 640x480 PNG too.
ImportReport importPicture(const std::string& path, const PictureOptions& options, bool forceConversion,
                           PictureAsset& out);
ImportReport importPictureBytes(const std::string& name, const std::vector<uint8_t>& file,
                                const PictureOptions& options, bool forceConversion, PictureAsset& out);

// The picture as the VGA shows it, an indexed PNG of 640x480 (palette values
// as the DAC shows them), into an open stream; false when libpng fails.
bool writePicturePng(std::FILE* stream, const PictureAsset& picture);

}  // namespace assetkit
