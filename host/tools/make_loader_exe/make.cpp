// SPDX-License-Identifier: MIT
#include "host/tools/make_loader_exe/make.h"

#include <cctype>

#include "host/assetkit/asset_choice.h"
#include "host/assetkit/asset_options.h"
#include "host/assetkit/exe_slots.h"
#include "host/assetkit/file_bytes.h"

namespace make_loader_exe {
namespace {

// The tool's options: the loader's asset options, and the template.
std::vector<options::Group> optionTable(assetkit::AssetChoice& choice, std::string& templatePath, bool& help) {
    // Parsing stores into the three arguments through this table, so they must outlive it. The
    // help text comes from the same table, so both know the same options.
    return {{"Options:", assetkit::assetOptions(choice), ""},
            {"",
             {{"--template", "LOADER.EXE", options::Takes::fileName,
               "the LOADER.EXE whose asset slots are filled (default: the one the build made, carried inside "
               "this program)",
               options::into(templatePath)},
              options::helpOption(help)},
             "What is not given stays the built-in asset."}};
}

// The locals only give the table something to bind to; nothing is parsed into them.
std::string usage() {
    assetkit::AssetChoice choice;
    std::string templatePath;
    bool help = false;
    return "usage: make_loader_exe [OPTIONS] OUTPUT.EXE\n"
           "Writes OUTPUT.EXE: LOADER.EXE for a 386 under DOS, carrying your own picture,\n"
           "end screen and song, read and checked as the loader reads them.\n\n" +
           options::help(optionTable(choice, templatePath, help));
}

// Lines are collected in `made` for the caller to print, so their order here is the order the user
// sees.
void say(Made& made, const std::string& line) { made.said.push_back({false, "make_loader_exe: " + line + "\n"}); }

// Returns a copy of `made` with the lines gathered so far. `output` and perhaps `exe` may already
// be filled, so a caller must go by `status`.
Made fail(Made& made, const std::string& message, bool withUsage = false) {
    made.said.push_back({true, "make_loader_exe: " + message + "\n"});
    if (withUsage) made.said.push_back({true, usage()});
    made.status = exitBadInput;
    return made;
}

}  // namespace

Made make(const std::vector<std::string>& args, const std::vector<uint8_t>& builtIn) {
    Made made;
    assetkit::AssetChoice choice;
    std::string templatePath;
    bool help = false;
    // The callback gets the arguments that are not options; an empty return accepts one, other
    // text becomes the parse error.
    std::string error = options::parse(optionTable(choice, templatePath, help), args, [&made](const std::string& arg) {
        if (!made.output.empty()) return "one OUTPUT.EXE only, and \"" + arg + "\" is a second";
        made.output = arg;
        return std::string();
    });
    // Tested before the error, so help wins when both are set. Clearing `output` tells the caller
    // that there is nothing to write although the status is success.
    if (help) {
        made.said.push_back({false, usage()});
        made.status = exitMade;
        made.output.clear();
        return made;
    }
    if (!error.empty()) return fail(made, error, true);
    // The status is still the initial exitBadInput, so only the usage has to be added.
    if (made.output.empty()) {
        made.said.push_back({true, usage()});
        return made;
    }

    // Compares the names before the template is read, with a song to be saved counted among the
    // outputs and the template among the inputs.
    std::vector<std::string> outputs = assetkit::choiceOutputs(choice);
    outputs.push_back(made.output);
    std::vector<std::string> inputs = choice.inputPaths();
    inputs.push_back(templatePath);
    if (!assetkit::outputsSpareInputs(inputs, outputs, error)) return fail(made, error);
    if (templatePath.empty()) {
        // A copy, since the slots are filled in place and the caller's template is const.
        made.exe = builtIn;
    } else if (!assetkit::readFileBytes(templatePath, made.exe, error)) {
        return fail(made, "--template: " + error);
    }
    assetkit::ImageAssets assets;
    std::vector<std::string> notes;
    // On failure the notes are dropped and only the error is said.
    if (!assetkit::importChoice(choice, assets, notes, error)) return fail(made, error + "; nothing written");
    for (const std::string& n : notes) say(made, n);
    if (!assetkit::fillExeSlots(made.exe, assets, error)) {
        std::string from = templatePath.empty() ? "the built-in LOADER.EXE" : templatePath;
        return fail(made, from + ": " + error + "; nothing written");
    }
    // The song is copied out because `assets` ends with this function; the caller writes it
    // together with the EXE.
    if (!choice.saveSongPath.empty()) {
        made.savedSongPath = choice.saveSongPath;
        made.savedSong = *assets.song;
    }
    // Apart from help, the only place that reports success, so an early return added above counts
    // as bad input by default.
    made.status = exitMade;
    return made;
}

std::string wroteLine(const std::string& output, size_t bytes, bool program) {
    // Only the part after the last slash is judged: "out/LOADER.EXE" gives "LOADER.EXE". Without a
    // slash the whole string is the name.
    const size_t slash = output.rfind('/');
    const std::string name = output.substr(slash == std::string::npos ? 0 : slash + 1);
    const bool rename = program && !dosNameProblem(name).empty();
    return "make_loader_exe: wrote " + output + " (" + std::to_string(bytes) + " bytes)" +
           (rename ? "; rename it to an 8.3 name such as LOADER.EXE before DOS can run it" : "") + "\n";
}

// Returns the first rule broken, worded as what the name needs. The split is at the first dot, so
// "A.B.EXE" has the extension "B.EXE" and is refused; a name without a dot has an empty extension
// and fails the same test.
std::string dosNameProblem(const std::string& name) {
    const size_t dot = name.find('.');
    const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (stem.empty()) return "a name before the dot";
    if (stem.size() > 8) return "at most eight characters before the dot";
    std::string upper;
    // The cast matters: toupper is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char c : extension) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != "EXE") return "the extension .EXE";
    // DOS's own letters, digits and these marks; no space, no second dot.
    for (char c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) &&
            std::string("!#$%&'()-@^_`{}~").find(c) == std::string::npos)
            return std::string("no \"") + c + "\" (letters, digits and !#$%&'()-@^_`{}~ only)";
    // Names DOS gives its devices: CON.EXE opens the console.
    std::string device;
    // Upper case lets "con.exe" match too. The whole stem is compared, so "CONSOLE.EXE" passes.
    for (char c : stem) device += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* reserved :
         {"CON", "PRN", "AUX", "NUL", "CLOCK$", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"})
        if (device == reserved) return "another name than " + device + ", which DOS gives a device";
    return "";
}

}  // namespace make_loader_exe
