// SPDX-License-Identifier: MIT
#include "host/assetkit/picture_import.h"

#include "host/assetkit/file_bytes.h"
#include "host/assetkit/image_decode.h"
#include "host/assetkit/png_decode.h"
#include "host/png_file/png_file.h"

namespace assetkit {
namespace {

ImportReport takeIndexed(const std::string& name, const DecodedPng& png, PictureAsset& out) {
    ImportReport report;
    const int colourCount = static_cast<int>(png.paletteRgb.size() / 3);
    if (colourCount > paletteEntries) {
        report.error = name + " has " + std::to_string(colourCount) + " palette entries, more than the VGA's 256";
        return report;
    }
    out.palette.assign(paletteEntries * 3, 0);
    for (size_t i = 0; i < png.paletteRgb.size(); ++i) out.palette[i] = png.paletteRgb[i] >> 2;
    out.pixels = png.indices;
    bool cycles = false;
    for (uint8_t index : out.pixels)
        cycles = cycles || (index >= firstCycledEntry && index < firstCycledEntry + cycledEntries);
    report.notes.push_back(name +
                           ": an indexed 640x480 PNG, taken as it is (each palette value v as the DAC's v >> 2); " +
                           (cycles ? std::string("the pixels in entries 234-249 flow during the show")
                                   : std::string("no pixel uses entries 234-249, so nothing flows during the show")));
    return report;
}

ImportReport convert(const std::string& name, const DecodedImage& decoded, const PictureOptions& options,
                     PictureAsset& out) {
    ImportReport report = convertPicture(decoded.image, options, out);
    if (!report.ok()) {
        report.error = name + ": " + report.error;
        return report;
    }
    if (!report.notes.empty())
        report.notes.front() = name + ": " + decoded.description + ", " + report.notes.front();
    return report;
}

}  // namespace

ImportReport importPictureBytes(const std::string& name, const std::vector<uint8_t>& file,
                                const PictureOptions& options, PictureAsset& out) {
    ImportReport report;
    if (pngIsIndexedOfSize(file, pictureWidth, pictureHeight)) {
        DecodedPng png;
        if (!decodePng(name, file, true, png, report.error)) return report;
        return takeIndexed(name, png, out);
    }
    DecodedImage decoded;
    if (!decodePicture(name, file, pictureWidth, pictureHeight, decoded, report.error)) return report;
    return convert(name, decoded, options, out);
}

ImportReport importPicture(const std::string& path, const PictureOptions& options, PictureAsset& out) {
    std::vector<uint8_t> file;
    ImportReport report;
    if (!readFileBytes(path, file, report.error)) return report;
    return importPictureBytes(path, file, options, out);
}

bool writePicturePng(std::FILE* stream, const PictureAsset& picture) {
    return png_file::writeIndexedDac(stream, pictureWidth, pictureHeight, picture.pixels.data(), picture.palette.data(),
                                    paletteEntries);
}

}  // namespace assetkit
