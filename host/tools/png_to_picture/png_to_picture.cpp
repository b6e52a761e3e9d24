// SPDX-License-Identifier: MIT
// Makes the loader's picture and palette from a PNG:
//   png_to_picture INPUT.png PICTURE.bin PALETTE.bin [--ramp FROM:TO] [--preview PREVIEW.png]
// PICTURE.bin: 307,200 palette indices, rows from the top, each left to right
// (the five 96-row bands one after another). PALETTE.bin: 256 entries of red,
// green, blue as 6-bit DAC values.
//
// An indexed 640x480 PNG is taken as it is (each palette value v becomes the
// DAC's v >> 2; a shorter palette is padded with black); the pixels in
// entries 234 to 249 are the ones that flow during the show. Any other PNG is
// converted (host/assetkit/picture_import.h): scaled to fit, reduced to 234
// colours with dithering, entries 234 to 249 a cycling ramp it does not use
// (--ramp chooses its two colours). What was done is said on stdout.
// --preview writes the picture as the loader shows it.
//
// An input that cannot be used ends the run with status 2 and writes nothing;
// the outputs are written to temporary files and renamed only when all of
// them succeeded, so a failed run never replaces a good file.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/assetkit/file_bytes.h"
#include "host/assetkit/picture_import.h"
#include "host/file_output/output_group.h"

namespace {

constexpr int exitBadInput = 2;
constexpr int exitCannotWrite = 1;

int usage() {
    std::fprintf(stderr,
                 "usage: png_to_picture INPUT.png PICTURE.bin PALETTE.bin [--ramp FROM:TO] [--preview PREVIEW.png]\n");
    return exitBadInput;
}

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "png_to_picture: %s\n", message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    std::string rampText, previewPath;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc) return usage();
        if (std::strcmp(argv[i], "--ramp") == 0) rampText = argv[i + 1];
        else if (std::strcmp(argv[i], "--preview") == 0) previewPath = argv[i + 1];
        else return usage();
    }
    std::string error;
    if (!assetkit::outputsSpareInputs({argv[1]}, {argv[2], argv[3], previewPath}, error))
        return fail(error, exitBadInput);
    assetkit::PictureOptions pictureOptions;
    if (!rampText.empty() && !assetkit::parseCycleRamp(rampText, pictureOptions.ramp, error))
        return fail(error, exitBadInput);
    assetkit::PictureAsset picture;
    assetkit::ImportReport report = assetkit::importPicture(argv[1], pictureOptions, picture);
    if (!report.ok()) return fail(report.error + "; nothing written", exitBadInput);
    for (const std::string& note : report.notes) std::printf("png_to_picture: %s\n", note.c_str());

    file_output::OutputGroup outputs;
    file_output::OutputFile* pixels = outputs.create("PICTURE.bin", argv[2], error);
    file_output::OutputFile* palette = pixels ? outputs.create("PALETTE.bin", argv[3], error) : nullptr;
    file_output::OutputFile* preview =
        palette && !previewPath.empty() ? outputs.create("--preview", previewPath, error) : nullptr;
    if (!pixels || !palette || (!previewPath.empty() && !preview)) {
        // An output name that cannot be one (two outputs on one file, a folder) is a bad command line.
        outputs.abandon();
        return fail(error + "; nothing written", exitBadInput);
    }
    pixels->write(picture.pixels.data(), picture.pixels.size());
    palette->write(picture.palette.data(), picture.palette.size());
    if (preview && !assetkit::writePicturePng(preview->stream(), picture) && !preview->failed()) {
        outputs.abandon();
        return fail("libpng could not write " + previewPath + "; nothing written", exitCannotWrite);
    }
    if (!outputs.commit(error)) return fail(error + "; nothing written", exitCannotWrite);
    return 0;
}
