// SPDX-License-Identifier: MIT
// Converts ANSI art (or a raw BIN dump) into the loader's 80x25 end screen:
//   ansi_to_bin INPUT.ans|INPUT.bin OUTPUT.bin [--preview PREVIEW.png]
// An input whose name ends in .bin (or whose SAUCE record says BinaryText) is
// taken as raw (character, attribute) cells; anything else as ANSI art (see
// host/assetkit/ansi_reader.cpp). Cells the art does not draw are spaces with
// attribute 0x0F. Rows 24 and 25 (23 and 24 counted from 0) must be blank.
// An input that cannot be taken ends the run with status 2 and writes
// nothing. The output is written to a temporary file and renamed only after
// success (with the preview, after both succeeded), so a failed run never
// replaces a good file. --preview also draws the screen as the VGA shows it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/assetkit/end_screen_import.h"
#include "host/assetkit/file_bytes.h"
#include "host/file_output/output_group.h"
#include "host/tools/ansi_to_bin/preview.h"

namespace {

constexpr int exitBadInput = 2;
constexpr int exitCannotWrite = 1;

int fail(const std::string& message, int status = exitCannotWrite) {
    std::fprintf(stderr, "ansi_to_bin: %s\n", message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const bool withPreview = argc == 5 && std::strcmp(argv[3], "--preview") == 0;
    if (argc != 3 && !withPreview) {
        std::fprintf(stderr, "usage: ansi_to_bin INPUT.ans|INPUT.bin OUTPUT.bin [--preview PREVIEW.png]\n");
        return 2;
    }
    std::string error;
    if (!assetkit::outputsSpareInputs({argv[1]}, {argv[2], withPreview ? argv[4] : ""}, error))
        return fail(error, exitBadInput);
    ansi::Screen screen;
    assetkit::ImportReport report = assetkit::importEndScreen(argv[1], screen);
    if (!report.ok()) return fail(report.error, exitBadInput);
    for (const std::string& note : report.notes) std::printf("ansi_to_bin: %s\n", note.c_str());

    file_output::OutputGroup outputs;
    file_output::OutputFile* out = outputs.create("OUTPUT.bin", argv[2], error);
    // An output name that cannot be one (two outputs on one file, a folder) is a bad command line.
    if (out == nullptr) return fail(error, exitBadInput);
    file_output::OutputFile* preview = withPreview ? outputs.create("--preview", argv[4], error) : nullptr;
    if (withPreview && preview == nullptr) return fail(error, exitBadInput);
    if (!out->write(screen.cells.data(), screen.cells.size())) return fail(out->error());
    if (preview != nullptr) {
        error = ansi::writePreview(screen, preview->stream(), argv[4]);
        if (!error.empty()) return fail(preview->failed() ? preview->error() : error);
    }
    if (!outputs.commit(error)) return fail(error);
    return 0;
}
