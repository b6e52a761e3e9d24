// SPDX-License-Identifier: MIT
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
#include "host/assetkit/asset_options.h"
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

// The tool's options: the loader's asset options, and the template.
std::vector<options::Group> optionTable(assetkit::AssetChoice& choice, std::string& templatePath, bool& help) {
    return {{"Options:",
             assetkit::assetOptions(choice),
             ""},
            {"",
             {{"--template", "LOADER.EXE", options::Takes::fileName,
               "the LOADER.EXE whose asset slots are filled (default: the one the build made, carried inside "
               "this program)",
               [&templatePath](const std::string& v) {
                   templatePath = v;
                   return std::string();
               }},
              {"--help", "", options::Takes::nothing, "this text",
               [&help](const std::string&) {
                   help = true;
                   return std::string();
               },
               "-h", true}},
             "What is not given stays the built-in asset."}};
}

int usage(std::FILE* to = stderr) {
    assetkit::AssetChoice choice;
    std::string templatePath;
    bool help = false;
    std::fprintf(to,
                 "usage: make_loader_exe [OPTIONS] OUTPUT.EXE\n"
                 "Writes OUTPUT.EXE: LOADER.EXE for a 386 under DOS, carrying your own picture,\n"
                 "end screen and song, read and checked as the loader reads them.\n\n%s",
                 options::help(optionTable(choice, templatePath, help)).c_str());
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
    bool help = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error = options::parse(optionTable(choice, templatePath, help), args, [&output](const std::string& arg) {
        if (!output.empty()) return "one OUTPUT.EXE only, and \"" + arg + "\" is a second";
        output = arg;
        return std::string();
    });
    if (help) return usage(stdout);
    if (!error.empty()) {
        fail(error, exitBadInput);
        return usage();
    }
    if (output.empty()) return usage();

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
