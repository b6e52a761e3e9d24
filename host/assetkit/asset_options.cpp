// SPDX-License-Identifier: MIT
#include "host/assetkit/asset_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "host/assetkit/file_bytes.h"
#include "host/assetkit/picture_import.h"
#include "host/assetkit/text_screen.h"

namespace assetkit {
namespace {

using options::into;

}  // namespace

// Builds the tables of asset options, whose handlers check a value's text and write it into the
// AssetChoice they were given. A handler returns an empty string when it accepts the value and the
// message to show when it does not. No file is opened here; contradictions between options and the
// contents of files are left to the import that later reads the choice. assetOptions joins the
// picture options, its own and the end screen's into one table. The handlers refer to `choice`
// itself, so it must outlive every table made from it.
std::vector<options::Option> pictureOptions(AssetChoice& choice) {
    using options::Takes;
    // A colour pair checked on its face, kept as written.
    auto colourPair = [](const char* name, std::string& target, bool range) {
        // `&target` binds to the member of `choice` passed in, not to the parameter, so it stays
        // valid after colourPair returns.
        return [name, &target, range](const std::string& value) {
            CycleRamp ramp;
            ColourRange colours;
            std::string error;
            // The parsed colours are thrown away and only the text is kept. pictureOptionsOf
            // parses it again with the same function, so both places must go on using the same
            // parser for an option.
            if (range ? !parseColourRange(value, colours, error) : !parseCycleRamp(value, ramp, error))
                return std::string(name) + ": " + error;
            target = value;
            return std::string();
        };
    };
    return {
        {"--picture", "FILE", Takes::fileName,
         "a JPEG, PNG, GIF, WebP, BMP, TGA or SVG picture, scaled to fit "
         "640x480 (black bars keep its aspect) and reduced to 234 colours with "
         "dithering; the pixels that flow in the show get palette entries 234-249. "
         "An indexed 640x480 PNG is taken as it is: its own pixels in entries "
         "234-249 flow",
         into(choice.picturePath)},
        {"--convert", "", Takes::nothing, "convert an indexed 640x480 PNG too, instead of taking it as it is",
         [&choice](const std::string&) {
             choice.convertPicture = true;
             return std::string();
         }},
        {"--cycle", "auto|none", Takes::value,
         "what flows in a converted picture: auto (the default), its brightest and "
         "most colourful pixels, at most one in 16, in a ramp of their own colours, "
         "so they shimmer as the built-in picture's neon and water do (an indexed PNG "
         "drawn with a ramp in entries 234-249: its own pixels in them); none: nothing",
         [&choice](const std::string& value) {
             if (value != "auto" && value != "none")
                 return "--cycle: \"" + value + "\" is neither auto nor none";
             // "auto" is stored as well, not left empty, so that pictureOptionsOf can see that
             // --cycle was given and refuse it beside a mask or a colour range.
             choice.cycle = value;
             return std::string();
         }},
        {"--cycle-mask", "FILE", Takes::fileName,
         "the pixels that flow are the white ones of FILE, a picture of the picture's "
         "shape (paint them white over a copy of it, the rest black)",
         into(choice.cycleMaskPath)},
        {"--cycle-colours", "FROM:TO", Takes::value,
         "the pixels that flow are those whose red, green and blue each lie between "
         "those of two hex colours, for example 000020:6080ff for dark to light blue",
         colourPair("--cycle-colours", choice.cycleColours, true)},
        {"--ramp", "FROM:TO", Takes::value,
         "the flowing pixels drawn in a ramp between two hex colours instead of their "
         "own; with nothing flowing, entries 234-249 hold it (default 000c30:90ffff)",
         colourPair("--ramp", choice.cycleRamp, false)},
    };
}

std::vector<options::Option> endScreenOptions(AssetChoice& choice) {
    using options::Takes;
    return {
        {"--end-screen-rows", "FROM", Takes::value,
         "the 23 rows of the art that the end screen shows, from row FROM (default 1): "
         "art taller than the screen is cut to them",
         [&choice](const std::string& value) {
             size_t used = 0;
             long row = 0;
             try {
                 // stol throws when there is no number or it does not fit a long. It also stops
                 // quietly at the first character it cannot use, which `used` reveals: "12x" gives
                 // 12 with `used` 2 against a size of 3.
                 row = std::stol(value, &used);
             } catch (const std::exception&) { used = 0; }
             // An empty value passes the first test, as 0 equals its size, but `row` is then still
             // 0 and is refused as below 1.
             if (used != value.size() || row < 1 || row > ansi::tallestArt)
                 return "--end-screen-rows: \"" + value + "\" is no row number (1 to " +
                        std::to_string(ansi::tallestArt) + ")";
             // The range check comes before the narrowing, and it keeps 0 free to mean that no row
             // was given.
             choice.endScreenFirstRow = static_cast<int>(row);
             return std::string();
         }},
    };
}

std::vector<options::Option> assetOptions(AssetChoice& choice) {
    using options::Takes;
    std::vector<options::Option> all = pictureOptions(choice);
    std::vector<options::Option> others = {
        {"--assets-from", "LOADER.EXE", Takes::fileName,
         "the picture, end screen and song of a LOADER.EXE of ours (one make_loader_exe "
         "wrote); --picture, --end-screen and --song given besides take the place of what they name",
         into(choice.assetsExePath)},
        {"--end-screen", "FILE", Takes::fileName,
         "ANSI art (.ans, SAUCE and iCE colours understood, any height) or a .bin of "
         "80-column cells; the end screen shows 23 of its rows, the first 23 unless "
         "--end-screen-rows says others, and the notes say what is cut",
         into(choice.endScreenPath)},
        {"--song", "FILE", Takes::fileName,
         "a CMF song, or a MIDI file (format 0 or 1) converted to CMF with our "
         "instrument bank; what was converted and dropped is reported",
         into(choice.songPath)},
        {"--drums", "rhythm|melodic|off", Takes::value,
         "how a MIDI song's percussion (channel 10) plays: rhythm (default: the "
         "OPL2's five rhythm-mode drums, six voices left for the melody), melodic "
         "(each key its own General MIDI percussion sound, sharing the nine "
         "voices with the melody) or off",
         [&choice](const std::string& value) {
             // The mode goes straight into choice.song.drums, which cannot show whether the user
             // asked for it or it is the default. drumsGiven records that, and importChoice uses
             // it to refuse --drums without --song.
             if (!parseDrumMode(value, choice.song.drums))
                 return "--drums takes melodic, rhythm or off, not \"" + value + "\"";
             choice.drumsGiven = true;
             return std::string();
         }},
        {"--song-seconds", "N", Takes::value,
         "keep only the first N seconds of a MIDI song (its notes ended there); "
         "a song too long for the song slot is refused with the N that fits",
         [&choice](const std::string& value) {
             // strtod sets errno when a number is out of range but does not clear it on success,
             // so an old value would make a good number fail.
             errno = 0;
             char* end = nullptr;
             double seconds = std::strtod(value.c_str(), &end);
             // strtod alone would take "1e3", "0x10", "inf" and a leading blank or sign; the
             // character test leaves digits and points only. "1.2.3" passes that test but stops at
             // the second point, so *end is not the terminator. An empty value needs its own test
             // because *end is the terminator there.
             if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds <= 0 ||
                 seconds > 86400 || value.find_first_not_of("0123456789.") != std::string::npos)
                 return "--song-seconds takes a number of seconds above 0 and at most 86400, not \"" + value + "\"";
             // Above 0 by the check, as importChoice reads keepSeconds > 0 as the sign that the
             // option was given.
             choice.song.keepSeconds = seconds;
             return std::string();
         }},
        {"--save-song", "FILE.cmf", Takes::fileName,
         "also write the song the program carries, as CMF (a MIDI song as converted)",
         [&choice](const std::string& value) {
             // A name without an extension is accepted and kept as written; nothing is added to
             // it.
             std::string extension = lowerExtension(value);
             if (!extension.empty() && extension != "cmf")
                 return "--save-song writes a CMF song, and \"" + value +
                        "\" names another kind of file; end its name in .cmf";
             choice.saveSongPath = value;
             return std::string();
         }},
    };
    // The order of the joined table is picture options, then these, then the end screen's rows.
    all.insert(all.end(), others.begin(), others.end());
    std::vector<options::Option> rows = endScreenOptions(choice);
    all.insert(all.end(), rows.begin(), rows.end());
    return all;
}

}  // namespace assetkit
