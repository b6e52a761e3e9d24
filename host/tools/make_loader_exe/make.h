// SPDX-License-Identifier: MIT
// make_loader_exe's work, all of it but writing the file: the command line
// read, the assets imported and checked, the template's slots filled, and
// every line the tool says, in order. The tool writes the EXE it returns
// (make_loader_exe.cpp); the web page's kit, the same code in WebAssembly,
// hands it to the page to download (targets/web/maker/maker_entry.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace make_loader_exe {

constexpr int exitMade = 0;
constexpr int exitCannotWrite = 1;
constexpr int exitBadInput = 2;

struct Said {
    bool error = false;  // standard error; else standard output
    std::string text;    // one or more whole lines
};

struct Made {
    int status = exitBadInput;  // exitMade: `exe` is ready to write to `output`
    std::vector<Said> said;     // what the tool says before writing
    std::string output;         // OUTPUT.EXE as given
    std::vector<uint8_t> exe;
    std::string savedSongPath;  // --save-song: written with the EXE, empty: none
    std::vector<uint8_t> savedSong;
};

// The command line's arguments (without the program's name); `builtIn` is the
// LOADER.EXE filled when no --template is given.
Made make(const std::vector<std::string>& args, const std::vector<uint8_t>& builtIn);

// The line for each file written: the EXE last, with a note when DOS would
// not run it under its name (`program`), the saved song before it.
std::string wroteLine(const std::string& output, size_t bytes, bool program = true);

// What keeps `name` (a file name, no folder) from being a name DOS runs as a
// program: eight characters at most, a dot and EXE, and only the characters
// DOS allows; empty when nothing does.
std::string dosNameProblem(const std::string& name);

}  // namespace make_loader_exe
