// SPDX-License-Identifier: MIT
// Makes the loader's picture and palette from a picture:
//   png_to_picture INPUT PICTURE.bin PALETTE.bin [OPTIONS]
// PICTURE.bin: 307,200 palette indices, rows from the top, each left to right
// (the five 96-row bands one after another). PALETTE.bin: 256 entries of red,
// green, blue as 6-bit DAC values.
//
// The input is read as the loader's --picture reads it, with the same options
// for what flows (host/assetkit/asset_options.cpp): an indexed 640x480 PNG is
// taken as it is (each palette value v becomes the DAC's v >> 2; a shorter
// palette is padded with black), any other picture converted
// (host/assetkit/picture_convert.h). What was done is said on stdout.
// --preview writes the picture as the loader shows it, an indexed PNG: paint
// it and give it back, and it is taken as it is.
//
// An input that cannot be used ends the run with status 2 and writes nothing;
// the outputs are written to temporary files and renamed only when all of
// them succeeded, so a failed run never replaces a good file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/assetkit/asset_choice.h"
#include "host/assetkit/asset_options.h"
#include "host/assetkit/file_bytes.h"
#include "host/assetkit/picture_import.h"
#include "host/file_output/output_group.h"

namespace {

constexpr int exitBadInput = 2;
constexpr int exitCannotWrite = 1;

std::vector<options::Group> optionTable(assetkit::AssetChoice& choice, std::string& previewPath, bool& help) {
    std::vector<options::Option> picture = assetkit::pictureOptions(choice);
    picture.erase(std::remove_if(picture.begin(), picture.end(),
                                 [](const options::Option& o) { return o.name == "--picture"; }),
                  picture.end());
    picture.push_back({"--preview", "SHOWN.png", options::Takes::fileName,
                       "the picture as the loader shows it, an indexed 640x480 PNG (paint entries 234-249 into it "
                       "and give it back to choose what flows pixel by pixel)",
                       options::into(previewPath)});
    picture.push_back(options::helpOption(help));
    return {{"Options:", picture, ""}};
}

int usage(std::FILE* to = stderr) {
    assetkit::AssetChoice choice;
    std::string previewPath;
    bool help = false;
    std::fprintf(to, "usage: png_to_picture INPUT PICTURE.bin PALETTE.bin [OPTIONS]\n\n%s",
                 options::help(optionTable(choice, previewPath, help)).c_str());
    return to == stderr ? exitBadInput : 0;
}

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "png_to_picture: %s\n", message.c_str());
    return status;
}

// The kit's messages name the loader's option; this tool's input is its first argument.
std::string withoutOption(const std::string& message) {
    const std::string option = "--picture: ";
    return message.compare(0, option.size(), option) == 0 ? message.substr(option.size()) : message;
}

}  // namespace

int main(int argc, char** argv) {
    assetkit::AssetChoice choice;
    std::string previewPath;
    bool help = false;
    std::vector<std::string> positional;
    std::string error = options::parse(optionTable(choice, previewPath, help), {argv + 1, argv + argc},
                                       [&positional](const std::string& arg) {
                                           if (positional.size() == 3) return "one input and two outputs only, and \"" + arg + "\" is a fourth";
                                           positional.push_back(arg);
                                           return std::string();
                                       });
    if (help) return usage(stdout);
    if (!error.empty()) {
        fail(error, exitBadInput);
        return usage();
    }
    if (positional.size() != 3) return usage();
    choice.picturePath = positional[0];
    if (!assetkit::outputsSpareInputs({positional[0], choice.cycleMaskPath}, {positional[1], positional[2], previewPath},
                                      error))
        return fail(error, exitBadInput);
    assetkit::PictureAsset picture;
    std::vector<std::string> notes;
    if (!assetkit::importPictureChoice(choice, picture, notes, error))
        return fail(withoutOption(error) + "; nothing written", exitBadInput);
    for (const std::string& note : notes) std::printf("png_to_picture: %s\n", withoutOption(note).c_str());

    file_output::OutputGroup outputs;
    file_output::OutputFile* pixels = outputs.create("PICTURE.bin", positional[1], error);
    file_output::OutputFile* palette = pixels ? outputs.create("PALETTE.bin", positional[2], error) : nullptr;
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
