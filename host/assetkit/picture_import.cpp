// SPDX-License-Identifier: MIT
#include "host/assetkit/picture_import.h"

#include <cstdio>
#include <cstdlib>

#include "host/assetkit/file_bytes.h"
#include "host/assetkit/picture_convert.h"
#include "host/assetkit/png_decode.h"

namespace assetkit {
namespace {

constexpr int paletteEntries = 256;
constexpr int rampPeak = 8;  // entry 234 + 8 holds the `to` colour

bool hexColour(const std::string& text, uint8_t (&rgb)[3]) {
    if (text.size() != 6) return false;
    for (int k = 0; k < 3; ++k) {
        unsigned value = 0;
        for (int d = 0; d < 2; ++d) {
            char c = text[2 * k + d];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        rgb[k] = static_cast<uint8_t>(value);
    }
    return true;
}

std::string hex(const uint8_t (&rgb)[3]) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

void fillRamp(const CycleRamp& ramp, std::vector<uint8_t>& palette) {
    for (int k = 0; k < cycledEntries; ++k) {
        int step = k <= rampPeak ? k : cycledEntries - k;
        for (int c = 0; c < 3; ++c) {
            int value = (ramp.from[c] * (rampPeak - step) + ramp.to[c] * step + rampPeak / 2) / rampPeak;
            palette[3 * (firstCycledEntry + k) + c] = nearestDacLevel(static_cast<uint8_t>(value));
        }
    }
}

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
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        if (out.pixels[i] >= colourCount) {
            report.error = name + ": pixel (" + std::to_string(i % pictureWidth) + ", " +
                           std::to_string(i / pictureWidth) + ") uses colour " + std::to_string(out.pixels[i]) +
                           ", beyond the palette's " + std::to_string(colourCount) + " entries";
            return report;
        }
        cycles = cycles || (out.pixels[i] >= firstCycledEntry && out.pixels[i] < firstCycledEntry + cycledEntries);
    }
    report.notes.push_back(name +
                           ": an indexed 640x480 PNG, taken as it is (each palette value v as the DAC's v >> 2); " +
                           (cycles ? std::string("the pixels in entries 234-249 flow during the show")
                                   : std::string("no pixel uses entries 234-249, so nothing flows during the show")));
    return report;
}

ImportReport convert(const std::string& name, const DecodedPng& png, const CycleRamp& ramp, PictureAsset& out) {
    ImportReport report;
    Letterbox placed;
    std::vector<uint8_t> screen = scaleToScreen(png.rgba, png.width, png.height, placed);
    Quantised reduced;
    if (!quantise(screen, convertedColours, reduced, report.error)) {
        report.error = name + ": " + report.error;
        return report;
    }
    out.pixels = std::move(reduced.indices);
    out.palette.assign(paletteEntries * 3, 0);
    for (size_t i = 0; i < reduced.paletteRgb.size(); ++i) out.palette[i] = nearestDacLevel(reduced.paletteRgb[i]);
    fillRamp(ramp, out.palette);

    std::string fit = std::to_string(placed.width) + "x" + std::to_string(placed.height);
    if (placed.width < pictureWidth || placed.height < pictureHeight)
        fit += " at (" + std::to_string(placed.left) + ", " + std::to_string(placed.top) + ") with black bars";
    report.notes.push_back(name + ": " + png.description + ", converted: scaled to " + fit + ", " +
                           std::to_string(reduced.colours) + " colours (entries 0-" +
                           std::to_string(reduced.colours - 1) +
                           "), dithered by libimagequant on the DAC's 6-bit levels");
    report.notes.push_back(
        "palette entries 234-249 hold the cycling ramp " + cycleRampText(ramp) +
        "; the converted picture uses none of them, so none of its pixels change colour in the show");
    return report;
}

}  // namespace

bool parseCycleRamp(const std::string& text, CycleRamp& ramp, std::string& error) {
    size_t colon = text.find(':');
    CycleRamp parsed;
    if (colon == std::string::npos || !hexColour(text.substr(0, colon), parsed.from) ||
        !hexColour(text.substr(colon + 1), parsed.to)) {
        error = "bad ramp \"" + text + "\"; expected two hex colours FROM:TO, for example 000c30:90ffff";
        return false;
    }
    ramp = parsed;
    return true;
}

std::string cycleRampText(const CycleRamp& ramp) { return hex(ramp.from) + ":" + hex(ramp.to); }

uint8_t nearestDacLevel(uint8_t eightBit) {
    int guess = (eightBit * 63 + 127) / 255, best = guess;
    for (int level = guess - 1; level <= guess + 1; ++level) {
        if (level < 0 || level > 63) continue;
        int distance = std::abs(dacLevelOnScreen(static_cast<uint8_t>(level)) - eightBit);
        if (distance < std::abs(dacLevelOnScreen(static_cast<uint8_t>(best)) - eightBit)) best = level;
    }
    return static_cast<uint8_t>(best);
}

ImportReport importPictureBytes(const std::string& name, const std::vector<uint8_t>& file, const CycleRamp& ramp,
                                PictureAsset& out) {
    ImportReport report;
    const bool asItIs = pngIsIndexedOfSize(file, pictureWidth, pictureHeight);
    DecodedPng png;
    if (!decodePng(name, file, asItIs, png, report.error)) return report;
    return asItIs ? takeIndexed(name, png, out) : convert(name, png, ramp, out);
}

ImportReport importPicture(const std::string& path, const CycleRamp& ramp, PictureAsset& out) {
    std::vector<uint8_t> file;
    ImportReport report;
    if (!readFileBytes(path, file, report.error)) return report;
    return importPictureBytes(path, file, ramp, out);
}

bool writePicturePng(std::FILE* stream, const PictureAsset& picture) {
    return png_file::writeIndexedDac(stream, pictureWidth, pictureHeight, picture.pixels.data(), picture.palette.data(),
                                    paletteEntries);
}

}  // namespace assetkit
