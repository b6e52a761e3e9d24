// SPDX-License-Identifier: MIT
// What the command line asks for: the machine to build and what to do with
// the run. It configures the virtual PC and the front end; the program itself
// takes no command line.
#pragma once

#include <string>
#include <vector>

#include "host/assetkit/asset_choice.h"
#include "host/frontend/key_script.h"
#include "host/frontend/picture_placement.h"
#include "machine/clock.h"
#include "machine/config.h"

namespace frontend {

struct ScreenshotRequest {
    std::string path;
    machine::Nanoseconds time = 0;  // the first retrace at or after this moment
};

struct Options {
    machine::MachineConfig machine;
    bool headless = false;
    bool keysGiven = false;
    std::vector<ScriptedKey> keys;  // the parsed --keys script
    std::vector<ScreenshotRequest> screenshots;
    std::string framesDirectory;  // empty: no frame dump
    std::string recordPath;       // empty: no video
    std::string wavPath;          // empty: no WAV
    std::string tracePath;        // empty: no trace
    bool endScreen = true;        // print the final text screen to the terminal
    // The program image's own assets instead of the built-in ones (empty: built in).
    assetkit::AssetChoice assets;
    std::string endScreenAnsiPath;  // empty: the end screen is not written as ANSI art
    // How long the outputs that follow time keep the end screen after the program exits.
    machine::Nanoseconds hold = 3 * machine::nsPerSecond;
    machine::Nanoseconds maxTime = 0;  // 0: the default for the mode
    // The window: its size as a multiple of 640x480 (0: the largest that fits
    // the desktop), full screen from the start, how the picture is scaled.
    int windowScale = 0;
    bool fullscreen = false;
    Scaling scaling = Scaling::integer;
};

// The headless run's safety stop when --max-time is not given.
constexpr machine::Nanoseconds defaultHeadlessMaxTime = 300 * machine::nsPerSecond;

}  // namespace frontend
