// SPDX-License-Identifier: MIT
// Converts ANSI art (or a raw BIN dump) into the loader's 80x25 end screen:
//   ansi_to_bin INPUT.ans|INPUT.bin OUTPUT.bin [--end-screen-rows FROM] [--preview PREVIEW.png]
// The input is read as the loader's --end-screen reads it (an input whose
// name ends in .bin, or whose SAUCE record says BinaryText, is taken as raw
// (character, attribute) cells, anything else as ANSI art; see
// host/assetkit/ansi_reader.cpp): the end screen is 23 rows of the art, the
// first or those from FROM, and the notes say what is cut. Cells the art does
// not draw are spaces with attribute 0x0F, and so are rows 24 and 25.
// An input that cannot be taken ends the run with status 2 and writes
// nothing. The output is written to a temporary file and renamed only after
// success (with the preview, after both succeeded), so a failed run never
// replaces a good file. --preview also draws the screen as the loader shows it.
#include <cstdio>
#include <string>
#include <vector>

#include "host/assetkit/asset_choice.h"
#include "host/assetkit/asset_options.h"
#include "host/assetkit/file_bytes.h"
#include "host/file_output/output_group.h"
#include "preview.h"

namespace {

constexpr int exitBadInput = 2;
constexpr int exitCannotWrite = 1;

int fail(const std::string& message, int status = exitCannotWrite) {
    std::fprintf(stderr, "ansi_to_bin: %s\n", message.c_str());
    return status;
}

std::vector<options::Group> optionTable(assetkit::AssetChoice& choice, std::string& previewPath, bool& help) {
    std::vector<options::Option> table = assetkit::endScreenOptions(choice);
    table.push_back({"--preview", "PREVIEW.png", options::Takes::fileName,
                     "the end screen as the loader shows it when the slide has stopped, 720x400",
                     options::into(previewPath)});
    table.push_back(options::helpOption(help));
    return {{"Options:", table, ""}};
}

int usage(std::FILE* to = stderr) {
    assetkit::AssetChoice choice;
    std::string previewPath;
    bool help = false;
    std::fprintf(to, "usage: ansi_to_bin INPUT.ans|INPUT.bin OUTPUT.bin [OPTIONS]\n\n%s",
                 options::help(optionTable(choice, previewPath, help)).c_str());
    return to == stderr ? exitBadInput : 0;
}

// The kit's messages name the loader's option; this tool's input is its first argument.
std::string withoutOption(const std::string& message) {
    const std::string option = "--end-screen: ";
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
                                           if (positional.size() == 2)
                                               return "one input and one output only, and \"" + arg + "\" is a third";
                                           positional.push_back(arg);
                                           return std::string();
                                       });
    if (help) return usage(stdout);
    if (!error.empty()) {
        fail(error, exitBadInput);
        return usage();
    }
    if (positional.size() != 2) return usage();
    choice.endScreenPath = positional[0];
    if (!assetkit::outputsSpareInputs({positional[0]}, {positional[1], previewPath}, error))
        return fail(error, exitBadInput);
    ansi::Screen screen;
    std::vector<std::string> notes;
    if (!assetkit::importEndScreenChoice(choice, screen, notes, error))
        return fail(withoutOption(error), exitBadInput);
    for (const std::string& note : notes) std::printf("ansi_to_bin: %s\n", withoutOption(note).c_str());

    file_output::OutputGroup outputs;
    file_output::OutputFile* out = outputs.create("OUTPUT.bin", positional[1], error);
    // An output name that cannot be one (two outputs on one file, a folder) is a bad command line.
    if (out == nullptr) return fail(error, exitBadInput);
    file_output::OutputFile* preview = previewPath.empty() ? nullptr : outputs.create("--preview", previewPath, error);
    if (!previewPath.empty() && preview == nullptr) return fail(error, exitBadInput);
    if (!out->write(screen.cells.data(), screen.cells.size())) return fail(out->error());
    if (preview != nullptr) {
        error = ansi::writePreview(screen, preview->stream(), previewPath.c_str());
        if (!error.empty()) return fail(preview->failed() ? preview->error() : error);
    }
    if (!outputs.commit(error)) return fail(error);
    return 0;
}
