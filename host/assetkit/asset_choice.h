// SPDX-License-Identifier: MIT
// The user's choice of assets, as the loader's options and the EXE builder's
// name them, read and checked into the assets themselves.
#pragma once

#include <string>
#include <vector>

#include "host/assetkit/image_assets.h"
#include "host/assetkit/midi_to_cmf.h"
#include "host/assetkit/text_screen.h"

namespace assetkit {

struct AssetChoice {
    std::string assetsExePath;                         // a LOADER.EXE whose assets start the choice
    std::string picturePath, endScreenPath, songPath;  // empty: the built-in asset (or the EXE's)
    // The picture's conversion, each checked on its face by its option.
    bool convertPicture = false;  // convert an indexed 640x480 PNG too
    std::string cycle;            // "auto" or "none"; empty: auto
    std::string cycleMaskPath;    // a picture whose white pixels flow
    std::string cycleColours;     // FROM:TO, the colours whose pixels flow
    std::string cycleRamp;        // FROM:TO for the flowing pixels, empty: their own colours
    int endScreenFirstRow = 0;    // the art's first row that shows, from 1; 0: not given (the first)
    // How a MIDI song is converted; whether the options were given (they
    // mean nothing without a MIDI --song).
    SongOptions song;
    bool drumsGiven = false;
    std::string saveSongPath;  // where the song as CMF is kept, empty: nowhere
    // Every file the choice reads, for a program to keep its outputs off them.
    std::vector<std::string> inputPaths() const {
        return {assetsExePath, picturePath, cycleMaskPath, endScreenPath, songPath};
    }
};

// Reads every asset named; false with `error` (prefixed by the option that
// named the file) at the first that cannot be used. `notes` get one line per
// note, each prefixed by its option.
bool importChoice(const AssetChoice& choice, ImageAssets& assets, std::vector<std::string>& notes, std::string& error);
// The end screen alone (ansi_to_bin): the same checks and notes.
bool importEndScreenChoice(const AssetChoice& choice, ansi::Screen& screen, std::vector<std::string>& notes,
                           std::string& error);
// The picture alone (png_to_picture): the same checks and notes.
bool importPictureChoice(const AssetChoice& choice, PictureAsset& picture, std::vector<std::string>& notes,
                         std::string& error);

// The outputs a choice names besides the program itself (--save-song), for
// the check that no output lies over an input.
std::vector<std::string> choiceOutputs(const AssetChoice& choice);

}  // namespace assetkit
