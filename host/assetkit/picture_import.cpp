// SPDX-License-Identifier: MIT
#include "host/assetkit/picture_import.h"

#include <algorithm>
#include <cstdlib>

#include "host/assetkit/file_bytes.h"
#include "host/assetkit/image_decode.h"
#include "host/assetkit/png_decode.h"
#include "host/png_file/png_file.h"

namespace assetkit {
namespace {

// A ramp's neighbouring entries (249 and 234 too: the rotation joins them)
// differ by at most this much in any of red, green and blue (8-bit); the
// built-in picture's largest step is 80.
constexpr int smoothestJump = 96;

// The range is half open: 234 and 249 are in it, 233 and 250 are not.
bool inCycledEntries(uint8_t index) { return index >= firstCycledEntry && index < firstCycledEntry + cycledEntries; }

// The largest step between neighbouring entries of 234-249, and where.
int largestRampStep(const std::vector<uint8_t>& paletteRgb, int& at) {
    int largest = 0;
    at = firstCycledEntry;
    for (int k = 0; k < cycledEntries; ++k) {
        // The modulo closes the ring: k = 15 pairs entry 249 with 234 + 16 % 16 = 234.
        int a = firstCycledEntry + k, b = firstCycledEntry + (k + 1) % cycledEntries;
        for (int c = 0; c < 3; ++c) {
            // A PNG palette may stop short of entry 249. Entries past its end count as black,
            // which is also how takeIndexed fills them, so a bright last entry followed by missing
            // ones makes a large step.
            auto value = [&paletteRgb, c](int entry) {
                size_t i = 3 * static_cast<size_t>(entry) + static_cast<size_t>(c);
                return i < paletteRgb.size() ? paletteRgb[i] : 0;
            };
            int step = std::abs(value(a) - value(b));
            // The strict comparison keeps the first of several equal steps. When all sixteen
            // entries are alike, the result is 0 and `at` stays 234.
            if (step > largest) largest = step, at = a;
        }
    }
    return largest;
}

std::string entryColour(const std::vector<uint8_t>& paletteRgb, int entry) {
    auto value = [&paletteRgb](size_t i) { return i < paletteRgb.size() ? paletteRgb[i] : uint8_t{0}; };
    size_t i = 3 * static_cast<size_t>(entry);
    return hexColour(value(i), value(i + 1), value(i + 2));
}

// True once the options depart from leaving the cycling to the kit. takeIndexed then refuses the
// picture, and convertIndexed lets the options win over the ramp the picture was drawn with.
bool cycleChosen(const PictureOptions& options) { return options.cycle != CycleChoice::automatic || options.rampChosen; }

ImportReport takeIndexed(const std::string& name, const DecodedPng& png, const PictureOptions& options,
                         PictureAsset& out) {
    ImportReport report;
    const int colourCount = static_cast<int>(png.paletteRgb.size() / 3);
    // These options would have no effect on a picture that keeps its own palette and indices, so
    // they are reported as an error before `out` is touched.
    if (cycleChosen(options)) {
        report.error = name + " is an indexed 640x480 PNG, taken as it is: its own entries 234-249 flow, and "
                              "--cycle, --cycle-mask, --cycle-colours and --ramp change a converted picture; add "
                              "--convert to convert it";
        return report;
    }
    if (colourCount > paletteEntries) {
        report.error = name + " has " + std::to_string(colourCount) + " palette entries, more than the VGA's 256";
        return report;
    }
    // Filling all 256 entries first leaves those the PNG lacks black, and the count check above
    // keeps the copy inside the array. The shift takes 8 bits to 6: 255 becomes 63 and 130 becomes
    // 32.
    out.palette.assign(paletteEntries * 3, 0);
    for (size_t i = 0; i < png.paletteRgb.size(); ++i) out.palette[i] = png.paletteRgb[i] >> 2;
    out.pixels = png.indices;
    const size_t flowing = static_cast<size_t>(std::count_if(out.pixels.begin(), out.pixels.end(), inCycledEntries));
    std::string note = name + ": an indexed 640x480 PNG, taken as it is (each palette value v as the DAC's v >> 2); ";
    int at = 0;
    // Measured on the PNG's 8-bit values, not on the shifted ones in `out.palette`, because
    // smoothestJump is an 8-bit distance: a step of 100 would be about 25 after the shift and pass
    // as smooth.
    const int step = largestRampStep(png.paletteRgb, at);
    // Use comes before smoothness: an uneven set of entries does no harm when no pixel is drawn in
    // them.
    if (flowing == 0) {
        note += "no pixel uses entries 234-249, so nothing flows during the show (--convert converts it, and its "
                "brightest pixels flow)";
    } else if (step > smoothestJump) {
        note += thousands(flowing) + " pixels in entries 234-249 will flash during the show: those entries are no ramp "
                "(entry " + std::to_string(at) + " is " + entryColour(png.paletteRgb, at) + ", the next " +
                entryColour(png.paletteRgb, at == 249 ? 234 : at + 1) +
                "); add --convert to convert the picture and let the kit choose what flows";
    } else {
        note += thousands(flowing) + " pixels in entries 234-249 flow during the show";
    }
    report.notes.push_back(note);
    return report;
}

ImportReport convert(const std::string& name, const DecodedImage& decoded, const PictureOptions& options,
                     PictureAsset& out) {
    ImportReport report = convertPicture(decoded.image, options, out);
    if (!report.ok()) {
        report.error = name + ": " + report.error;
        return report;
    }
    // Just the first note gains the file's name and description, so it reads as one sentence about
    // the source; later notes stay as convertPicture wrote them.
    if (!report.notes.empty())
        report.notes.front() = name + ": " + decoded.description + ", " + report.notes.front();
    return report;
}

// An indexed PNG converted: when it was drawn to cycle (its entries 234-249 a
// ramp that its pixels use) and the cycling is left to the kit, the pixels it
// drew in them are the ones that flow.
ImportReport convertIndexed(const std::string& name, DecodedPng& png, const PictureOptions& options,
                            PictureAsset& out) {
    PictureOptions chosen = options;
    int at = 0;
    // Both conditions are needed: a smooth run of entries that no pixel uses says nothing about
    // cycling, and pixels in uneven entries would come from an ordinary palette. `at` is filled
    // because largestRampStep asks for it; its value is not used here.
    const bool drawnToCycle = std::any_of(png.indices.begin(), png.indices.end(), inCycledEntries) &&
                              largestRampStep(png.paletteRgb, at) <= smoothestJump;
    if (drawnToCycle && !cycleChosen(options)) {
        // The pixels' entries are lost in the conversion to RGBA, so they are handed on as a mask.
        // A non-empty maskWhat makes chooseCycling use this wording in the note instead of a mask
        // file's name.
        chosen.cycle = CycleChoice::mask;
        chosen.maskWhat = "those it drew in its ramp, entries 234-249";
        // The mask starts opaque white and the pixels outside 234-249 are then blackened, their
        // alpha left at 255. It has the picture's own size, so it meets chooseCycling's shape
        // test. After scaling, a pixel flows where the mask's brightness is at least 128; if fewer
        // than 64 do, none flow.
        chosen.cycleMask = RgbaPixels{png.width, png.height, std::vector<uint8_t>(png.indices.size() * 4, 0xFF)};
        for (size_t i = 0; i < png.indices.size(); ++i)
            if (!inCycledEntries(png.indices[i])) std::fill_n(&chosen.cycleMask.rgba[4 * i], 3, 0);
    }
    DecodedImage decoded;
    decoded.image = RgbaPixels{png.width, png.height, paletteColours(png)};
    decoded.kind = FileKind::png;
    decoded.description = png.description;
    return convert(name, decoded, chosen, out);
}

}  // namespace

ImportReport importPictureBytes(const std::string& name, const std::vector<uint8_t>& file,
                                const PictureOptions& options, bool forceConversion, PictureAsset& out) {
    ImportReport report;
    if (pngIsIndexed(file)) {
        DecodedPng png;
        // Indices are asked for because both paths below read them: takeIndexed copies them and
        // convertIndexed looks for those in 234-249. On failure decodePng has already put its
        // message in the report.
        if (!decodePng(name, file, true, png, report.error)) return report;
        if (png.width == pictureWidth && png.height == pictureHeight && !forceConversion)
            return takeIndexed(name, png, options, out);
        return convertIndexed(name, png, options, out);
    }
    // Whatever the header check did not call an indexed PNG comes here, PNGs with other colour
    // types included.
    DecodedImage decoded;
    if (!decodePicture(name, file, pictureWidth, pictureHeight, decoded, report.error)) return report;
    return convert(name, decoded, options, out);
}

// The path doubles as the name that the messages and notes begin with.
ImportReport importPicture(const std::string& path, const PictureOptions& options, bool forceConversion,
                           PictureAsset& out) {
    std::vector<uint8_t> file;
    ImportReport report;
    if (!readFileBytes(path, file, report.error)) return report;
    return importPictureBytes(path, file, options, forceConversion, out);
}

bool writePicturePng(std::FILE* stream, const PictureAsset& picture) {
    // Raw pointers carry no sizes, so `picture` must already hold 640x480 indices and 256 palette
    // triples.
    return png_file::writeIndexedDac(stream, pictureWidth, pictureHeight, picture.pixels.data(), picture.palette.data(),
                                    paletteEntries);
}

}  // namespace assetkit
