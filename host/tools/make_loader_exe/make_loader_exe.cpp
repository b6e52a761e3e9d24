// SPDX-License-Identifier: MIT
// Writes a LOADER.EXE that carries the user's own assets, with no DOS compiler:
//   make_loader_exe [--picture FILE] [picture options] [--end-screen FILE] [--song FILE]
//                   [--template LOADER.EXE] OUTPUT.EXE
// The assets are read and checked as the loader's options of the same names
// read them (host/assetkit/asset_choice.h). The EXE is the LOADER.EXE the build
// made, carried inside this program (or the one --template names), with its
// asset slots filled (host/assetkit/exe_slots.h); what is not given stays as the
// template has it (make.h). An input that cannot be used ends the run with
// status 2; nothing is written unless everything succeeded, through a
// temporary file.
#include <cstdio>
#include <string>
#include <vector>

#include "host/file_output/output_group.h"
#include "host/tools/make_loader_exe/make.h"

namespace assets::embedded {
extern uint8_t loader_exe_template_data[];
extern uint32_t loader_exe_template_size;
}  // namespace assets::embedded

int main(int argc, char** argv) {
    using namespace make_loader_exe;
    const std::vector<uint8_t> builtIn(
        assets::embedded::loader_exe_template_data,
        assets::embedded::loader_exe_template_data + assets::embedded::loader_exe_template_size);
    Made made = make(std::vector<std::string>(argv + 1, argv + argc), builtIn);
    for (const Said& s : made.said) std::fputs(s.text.c_str(), s.error ? stderr : stdout);
    if (made.status != exitMade || made.output.empty()) return made.status;
    std::string error;
    std::vector<file_output::FileContents> files = {{"OUTPUT.EXE", made.output, made.exe.data(), made.exe.size()}};
    if (!made.savedSongPath.empty())
        files.push_back({"--save-song", made.savedSongPath, made.savedSong.data(), made.savedSong.size()});
    if (!file_output::writeFiles(files, error)) {
        std::fprintf(stderr, "make_loader_exe: %s; nothing written\n", error.c_str());
        return exitCannotWrite;
    }
    if (!made.savedSongPath.empty())
        std::fputs(wroteLine(made.savedSongPath, made.savedSong.size(), false).c_str(), stdout);
    std::fputs(wroteLine(made.output, made.exe.size()).c_str(), stdout);
    return exitMade;
}
