// SPDX-License-Identifier: MIT
#include "host/assetkit/asset_choice.h"

#include "host/assetkit/end_screen_import.h"
#include "host/assetkit/exe_slots.h"
#include "host/assetkit/file_bytes.h"
#include "host/assetkit/image_decode.h"
#include "host/assetkit/song_import.h"

namespace assetkit {
namespace {

// Turns the choice the options filled in into the picture, end screen and song themselves,
// stopping at the first failure. importChoice loads the assets of an existing EXE first, then lays
// the named picture, end screen and song over them in that order. The import reports go through
// take, which puts the option's name before the error or before each note. Each named asset is
// built in a local and moved into `assets` only once its import succeeds, so a later failure
// leaves the earlier ones in place.
bool take(const ImportReport& report, const char* option, std::vector<std::string>& notes, std::string& error) {
    if (!report.ok()) {
        error = std::string(option) + ": " + report.error;
        return false;
    }
    for (const std::string& n : report.notes) notes.push_back(std::string(option) + ": " + n);
    return true;
}

// The conversion's options from the choice; false when they contradict
// each other or stand without a picture.
bool pictureOptionsOf(const AssetChoice& choice, PictureOptions& options, std::string& error) {
    // Each test adds 0 or 1. An explicit "auto" counts too: --cycle auto beside --cycle-mask makes
    // 2 and is refused.
    const int ways = !choice.cycle.empty() + !choice.cycleMaskPath.empty() + !choice.cycleColours.empty();
    if (ways > 1) {
        error = "--cycle, --cycle-mask and --cycle-colours each choose what flows; give one of them";
        return false;
    }
    // The ramp is tested apart from `ways` because it sets colours, not which pixels flow, and so
    // may stand beside any one of the three.
    if (choice.picturePath.empty() &&
        (ways > 0 || !choice.cycleRamp.empty() || choice.convertPicture)) {
        error = "--cycle, --cycle-mask, --cycle-colours, --ramp and --convert change a converted picture; give the "
                "picture with --picture";
        return false;
    }
    if (!choice.cycleRamp.empty()) {
        if (!parseCycleRamp(choice.cycleRamp, options.ramp, error)) {
            error = "--ramp: " + error;
            return false;
        }
        options.rampChosen = true;
    }
    // "auto" and empty both leave options.cycle at its default.
    if (choice.cycle == "none") options.cycle = CycleChoice::none;
    if (!choice.cycleColours.empty()) {
        if (!parseColourRange(choice.cycleColours, options.cycleColours, error)) {
            error = "--cycle-colours: " + error;
            return false;
        }
        options.cycle = CycleChoice::colours;
    }
    if (!choice.cycleMaskPath.empty()) {
        std::vector<uint8_t> file;
        DecodedImage mask;
        // The || keeps the decoder from running on a file that could not be read; either failure
        // leaves its reason in `error` for the prefix below.
        if (!readFileBytes(choice.cycleMaskPath, file, error) ||
            !decodePicture(choice.cycleMaskPath, file, pictureWidth, pictureHeight, mask, error)) {
            error = "--cycle-mask: " + error;
            return false;
        }
        options.cycle = CycleChoice::mask;
        options.cycleMask = std::move(mask.image);
        options.maskName = choice.cycleMaskPath;
    }
    return true;
}

}  // namespace

bool importPictureChoice(const AssetChoice& choice, PictureAsset& picture, std::vector<std::string>& notes,
                         std::string& error) {
    PictureOptions options;
    // The options are checked even without a picture, so a stray --ramp is an error instead of
    // being ignored. Only after that does an empty path succeed, with `picture` untouched.
    if (!pictureOptionsOf(choice, options, error)) return false;
    if (choice.picturePath.empty()) return true;
    PictureAsset converted;
    if (!take(importPicture(choice.picturePath, options, choice.convertPicture, converted), "--picture", notes, error))
        return false;
    picture = std::move(converted);
    return true;
}

bool importEndScreenChoice(const AssetChoice& choice, ansi::Screen& screen, std::vector<std::string>& notes,
                           std::string& error) {
    // importChoice gets here without a path only when a first row was given, hence a message about
    // the rows.
    if (choice.endScreenPath.empty()) {
        error = "--end-screen-rows chooses the rows of an end screen's art; give the art with --end-screen";
        return false;
    }
    return take(importEndScreen(choice.endScreenPath, choice.endScreenFirstRow, screen), "--end-screen", notes, error);
}

bool importChoice(const AssetChoice& choice, ImageAssets& assets, std::vector<std::string>& notes, std::string& error) {
    if (!choice.assetsExePath.empty()) {
        std::vector<uint8_t> exe;
        if (!readFileBytes(choice.assetsExePath, exe, error)) {
            error = "--assets-from: " + error;
            return false;
        }
        if (!readExeAssets(exe, assets, error)) {
            error = "--assets-from: " + choice.assetsExePath + ": " + error;
            return false;
        }
    }
    PictureAsset picture;
    if (!importPictureChoice(choice, picture, notes, error)) return false;
    // importPictureChoice also succeeds when no picture is named, so an unconditional move would
    // replace the EXE's picture with an empty one.
    if (!choice.picturePath.empty()) assets.picture = std::move(picture);
    if (!choice.endScreenPath.empty() || choice.endScreenFirstRow > 0) {
        ansi::Screen screen;
        if (!importEndScreenChoice(choice, screen, notes, error)) return false;
        assets.endScreen = std::move(screen.cells);
    }
    const bool songOptions = choice.drumsGiven || choice.song.keepSeconds > 0 || !choice.saveSongPath.empty();
    if (songOptions && choice.songPath.empty()) {
        // Names one offending option, in this order: --drums and --save-song without --song are
        // reported as --drums.
        error = std::string(choice.drumsGiven ? "--drums" : choice.song.keepSeconds > 0 ? "--song-seconds" : "--save-song") +
                " is about the song given with --song; give the song with --song";
        return false;
    }
    if (!choice.songPath.empty()) {
        std::vector<uint8_t> cmf;
        if (!take(importSong(choice.songPath, choice.song, cmf), "--song", notes, error)) return false;
        assets.song = std::move(cmf);
    }
    return true;
}

std::vector<std::string> choiceOutputs(const AssetChoice& choice) {
    if (choice.saveSongPath.empty()) return {};
    return {choice.saveSongPath};
}

}  // namespace assetkit
