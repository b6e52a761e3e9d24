// Writes a LOADER.EXE that carries the user's own assets, with no DOS compiler:
//   make_loader_exe [--picture FILE.png] [--ramp FROM:TO] [--end-screen FILE] [--song FILE]
//                   [--template LOADER.EXE] OUTPUT.EXE
// The assets are read and checked as the loader's options of the same names
// read them (host/assetkit/asset_choice.h). The EXE is the LOADER.EXE the build
// made, carried inside this program (or the one --template names), with its
// asset slots filled (host/assetkit/exe_slots.h); what is not given stays as the
// template has it. An input that cannot be used ends the run with status 2;
// nothing is written unless everything succeeded, through a temporary file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/assetkit/asset_choice.h"
#include "host/assetkit/exe_slots.h"
#include "host/assetkit/file_bytes.h"
#include "host/file_output/output_group.h"

namespace assets::embedded {
extern uint8_t loader_exe_template_data[];
extern uint32_t loader_exe_template_size;
}  // namespace assets::embedded

namespace {

constexpr int exitBadInput = 2;
constexpr int exitCannotWrite = 1;

int usage(std::FILE* to = stderr) {
    std::fprintf(to,
                 "usage: make_loader_exe [--picture FILE.png] [--ramp FROM:TO] [--end-screen FILE] [--song FILE]\n"
                 "                       [--template LOADER.EXE] OUTPUT.EXE\n"
                 "Writes OUTPUT.EXE: LOADER.EXE for a 386 under DOS, carrying the picture (an indexed 640x480 PNG\n"
                 "as it is, its entries 234-249 cycling; any other PNG converted to 234 colours), the end screen\n"
                 "(ANSI art or a 4000-byte .bin, rows 24 and 25 blank) and the song (CMF, or a MIDI file\n"
                 "converted); what is not given stays the built-in asset.\n");
    return to == stderr ? exitBadInput : 0;
}

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "make_loader_exe: %s\n", message.c_str());
    return status;
}

// DOS runs only names of at most eight characters, a dot and three.
bool isDosName(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    size_t dot = name.find('.');
    std::string stem = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    return !stem.empty() && stem.size() <= 8 && ext.size() <= 3 && ext.find('.') == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    assetkit::AssetChoice choice;
    std::string templatePath, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string* target = arg == "--picture"      ? &choice.picturePath
                              : arg == "--ramp"       ? &choice.cycleRamp
                              : arg == "--end-screen" ? &choice.endScreenPath
                              : arg == "--song"       ? &choice.songPath
                              : arg == "--template"   ? &templatePath
                                                      : nullptr;
        if (arg == "--help" || arg == "-h") return usage(stdout);
        if (target != nullptr) {
            if (i + 1 >= argc) return fail("option " + arg + " needs a value", exitBadInput);
            *target = argv[++i];
        } else if (arg.rfind("--", 0) == 0 || !output.empty()) {
            return usage();
        } else {
            output = arg;
        }
    }
    if (output.empty()) return usage();

    std::string error;
    if (!assetkit::outputsSpareInputs({choice.picturePath, choice.endScreenPath, choice.songPath, templatePath},
                                      {output}, error))
        return fail(error, exitBadInput);
    std::vector<uint8_t> exe;
    if (templatePath.empty()) {
        exe.assign(assets::embedded::loader_exe_template_data,
                   assets::embedded::loader_exe_template_data + assets::embedded::loader_exe_template_size);
    } else if (!assetkit::readFileBytes(templatePath, exe, error)) {
        return fail("--template: " + error, exitBadInput);
    }
    assetkit::ImageAssets assets;
    std::vector<std::string> notes;
    if (!assetkit::importChoice(choice, assets, notes, error)) return fail(error + "; nothing written", exitBadInput);
    for (const std::string& n : notes) std::printf("make_loader_exe: %s\n", n.c_str());
    if (!assetkit::fillExeSlots(exe, assets, error)) {
        std::string from = templatePath.empty() ? "the built-in LOADER.EXE" : templatePath;
        return fail(from + ": " + error + "; nothing written", exitBadInput);
    }
    if (!file_output::writeFiles({{"OUTPUT.EXE", output, exe.data(), exe.size()}}, error))
        return fail(error + "; nothing written", exitCannotWrite);
    std::printf("make_loader_exe: wrote %s (%zu bytes)%s\n", output.c_str(), exe.size(),
                isDosName(output) ? "" : "; rename it to an 8.3 name such as LOADER.EXE before DOS can run it");
    return 0;
}
