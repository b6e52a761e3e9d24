// SPDX-License-Identifier: MIT
// The web page's door into make_loader_exe (maker-worker.js calls these). The
// page writes the user's files into emscripten's in-memory file system under
// their own names, the site's LOADER.EXE beside them, and runs the tool's own
// work (host/tools/make_loader_exe/make.h) on the command line it built from
// its controls; what the tool says comes back line by line, the EXE as bytes
// for the download instead of a file.
#include <emscripten.h>

#include <string>
#include <vector>

#include "host/assetkit/asset_options.h"
#include "host/tools/make_loader_exe/make.h"

namespace {

make_loader_exe::Made last;
std::string lastSaid, optionsJson, nameProblem;

std::string json(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace

extern "C" {

// Runs make_loader_exe on `count` arguments, NUL-separated in `args`; the
// status as the tool exits (0: the EXE is ready). Nothing is built in: the
// page names the site's LOADER.EXE with --template.
EMSCRIPTEN_KEEPALIVE int maker_run(const char* args, int count) {
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.emplace_back(args);
        args += arguments.back().size() + 1;
    }
    last = make_loader_exe::make(arguments, {});
    lastSaid.clear();
    // Each line with the stream it goes to: "1 " standard output, "2 " standard error.
    auto add = [](bool error, const std::string& text) {
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lastSaid += (error ? "2 " : "1 ") + text.substr(start, end - start) + "\n";
            start = end + 1;
        }
    };
    for (const make_loader_exe::Said& s : last.said) add(s.error, s.text);
    if (last.status == make_loader_exe::exitMade && !last.output.empty()) {
        if (!last.savedSongPath.empty())
            add(false, make_loader_exe::wroteLine(last.savedSongPath, last.savedSong.size(), false));
        add(false, make_loader_exe::wroteLine(last.output, last.exe.size()));
    }
    return last.status;
}

EMSCRIPTEN_KEEPALIVE const char* maker_said() { return lastSaid.c_str(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* maker_exe() { return last.exe.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t maker_exe_size() {
    return last.status == make_loader_exe::exitMade ? static_cast<uint32_t>(last.exe.size()) : 0;
}
// The song --save-song asked for, as CMF (none: size 0).
EMSCRIPTEN_KEEPALIVE const uint8_t* maker_saved_song() { return last.savedSong.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t maker_saved_song_size() {
    return last.status == make_loader_exe::exitMade && !last.savedSongPath.empty()
               ? static_cast<uint32_t>(last.savedSong.size())
               : 0;
}

// What keeps `name` from being a name DOS runs; empty when nothing does.
EMSCRIPTEN_KEEPALIVE const char* maker_dos_name_problem(const char* name) {
    nameProblem = make_loader_exe::dosNameProblem(name);
    return nameProblem.c_str();
}

// The kit's asset options as JSON, for the page's controls: the same table
// the command line is parsed with, so an option added there reaches the page.
// [{"name": "--ramp", "value": "FROM:TO", "takes": "value", "output": false, "help": "..."}, ...]
// A file an option writes (--save-song) is an output: the option is given
// its value name on a choice of its own, and the choice then names it among
// its outputs.
EMSCRIPTEN_KEEPALIVE const char* maker_options() {
    if (optionsJson.empty()) {
        assetkit::AssetChoice unused;
        optionsJson = "[";
        for (const options::Option& o : assetkit::assetOptions(unused)) {
            const char* takes = o.takes == options::Takes::nothing ? "nothing"
                                : o.takes == options::Takes::value ? "value"
                                                                   : "file";
            bool output = false;
            if (o.takes == options::Takes::fileName) {
                assetkit::AssetChoice probe;
                for (const options::Option& p : assetkit::assetOptions(probe))
                    if (p.name == o.name && p.apply(o.valueName).empty())
                        for (const std::string& named : assetkit::choiceOutputs(probe)) output = output || named == o.valueName;
            }
            if (optionsJson.size() > 1) optionsJson += ",";
            optionsJson += "{\"name\":" + json(o.name) + ",\"value\":" + json(o.valueName) + ",\"takes\":\"" + takes +
                           "\",\"output\":" + (output ? "true" : "false") + ",\"help\":" + json(o.help) + "}";
        }
        optionsJson += "]";
    }
    return optionsJson.c_str();
}

}  // extern "C"
