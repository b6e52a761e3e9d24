// SPDX-License-Identifier: MIT
// The loader with the user's own assets: what it shows is what the tools
// preview, ANSI art written in different ways lands in the same cells, and an
// asset it cannot use stops the run before anything is written.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/assetkit/end_screen_import.h"
#include "tests/host/assetkit/test_media.h"
#include "tests/host/assetkit/tool_runner.h"
#include "tests/support/media/media_files.h"

namespace {

using namespace asset_tools;
using namespace test_media;
namespace fs = std::filesystem;

// Escape and bracket open a control sequence; the uses below add the parameters and the final
// letter, as in esc + "4;11H".
const std::string esc = "\x1b[";

// One photo goes through png_to_picture, which writes palette indices and a preview, and through
// the loader, which converts it itself and takes a screenshot. The indices then tell which pixels
// of the two images may be compared.
TEST(OwnAssets, TheLoaderShowsAConvertedPictureAsTheToolPreviewsIt) {
    fs::path dir = freshFolder();
    // A photo-like picture of another size and aspect: colour gradients and a disc.
    writeImage(dir / "photo.png", 900, 600, PNG_COLOR_TYPE_RGB, 8, [](int x, int y) {
        int dx = x - 450, dy = y - 300;
        bool disc = dx * dx + dy * dy < 150 * 150;
        return disc ? Rgba{250, 200 - y / 4, 40} : Rgba{x * 255 / 899, y * 255 / 599, 128};
    });
    Outcome tool =
        runTool("png_to_picture", {(dir / "photo.png").string(), (dir / "picture.bin").string(),
                                   (dir / "palette.bin").string(), "--preview", (dir / "preview.png").string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.errors;
    // The screenshot at 5 comes before Esc at 6, while the picture is still up.
    Outcome shown = runTool(
        "loader", {"--headless", "--picture", (dir / "photo.png").string(), "--sound", "none", "--no-end-screen",
                   "--keys", "esc@6", "--max-time", "21", "--screenshot", (dir / "shot.png@5").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.errors;
    // 900x600 fitted to a width of 640 gives 600 * 640 / 900 = 426.67, rounded to 427 rows.
    EXPECT_NE(shown.errors.find("converted: scaled to 640x427"), std::string::npos) << shown.errors;
    media::RgbImage preview, screen;
    std::string error;
    ASSERT_TRUE(media::readPng(dir / "preview.png", preview, error)) << error;
    ASSERT_TRUE(media::readPng(dir / "shot.png", screen, error)) << error;
    // The pixel loop reads both images with the same index and no bounds check, so both sizes must
    // be known to be 640x480 first.
    ASSERT_EQ(preview.width, 640);
    ASSERT_EQ(preview.height, 480);
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    // Every still pixel as previewed; the flowing ones (entries 234-249) have moved on by then.
    std::vector<unsigned char> indices = readBytes(dir / "picture.bin");
    // One byte per pixel: 640 * 480 = 307200. Index i therefore belongs to the three colour bytes
    // from 3 * i in both images.
    ASSERT_EQ(indices.size(), size_t{307200});
    // different counts colour bytes, up to three for a pixel; flowing counts pixels.
    size_t different = 0, flowing = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= 234 && indices[i] <= 249) {
            ++flowing;
            continue;
        }
        for (int c = 0; c < 3; ++c) different += preview.rgb[3 * i + c] != screen.rgb[3 * i + c];
    }
    EXPECT_EQ(different, 0u) << "of " << preview.rgb.size() << " colour bytes";
    // With no pixel in entries 234-249 the exclusion above would go unused, so the photo must have
    // some.
    EXPECT_GT(flowing, 0u) << "the photo's brightest pixels flow";
}

// One picture of cells written six ways: lines ended by CR LF or by LF alone,
// with a SAUCE record and a comment block, placed by absolute or by relative
// cursor moves, and a full row that wraps by itself.
TEST(OwnAssets, AnsiArtWrittenInDifferentWaysFillsTheSameCells) {
    // The rule fills a row of 80 columns exactly, which brings the line end into play. Both words
    // end with a reset, so a colour that follows starts from the default.
    const std::string rule(80, '\xCD'), hello = esc + "1;31mHello" + esc + "0m",
                                        world = esc + "1;33;44mWorld" + esc + "0m";
    // A SAUCE comment line is 64 bytes: the 18 characters of text and 46 spaces, after the 5-byte
    // COMNT tag.
    std::string comment = "COMNT" + std::string("drawn for the test").append(46, ' ');
    // A SAUCE record is 128 bytes, 7 of them "SAUCE00" here; the fields set below are bytes
    // counted from its start.
    std::string sauce = "SAUCE00" + std::string(121, '\0');
    sauce[94] = 1, sauce[96] = 80, sauce[104] = 1;  // character art, 80 columns, one comment line
    // The full first row is the delicate part. Text right after it must land on row 2, and so must
    // text after a line break, so the wrap may not use up a row before the break does. LF alone
    // must also return to column 1, or 10C would put World too far right. In the relative case
    // World ends at column offset 15, so 15D leads back to 0, and 5D does the same after Hello.
    // The byte 0x1A ends the art, so the comment and record must not show up as cells.
    const struct {
        const char* name;
        std::string art;
    } cases[] = {
        {"CR LF", esc + "36m" + rule + "\r\n" + hello + "\r\n\r\n" + esc + "10C" + world + "\r\n"},
        {"LF alone", esc + "36m" + rule + "\n" + hello + "\n\n" + esc + "10C" + world + "\n"},
        {"CR LF, SAUCE and comments",
         esc + "36m" + rule + "\r\n" + hello + "\r\n\r\n" + esc + "10C" + world + "\r\n\x1a" + comment + sauce},
        {"absolute moves, bottom up", esc + "4;11H" + world + esc + "2;1H" + hello + esc + "1;1H" + esc + "36m" + rule},
        {"relative moves", esc + "3B" + esc + "10C" + world + esc + "2A" + esc + "15D" + hello + esc + "1A" + esc +
                               "5D" + esc + "36m" + rule},
        {"a full row wraps", esc + "36m" + rule + hello + "\n\n" + esc + "10C" + world},
    };
    // Cells not set here keep what a new Screen holds, so the comparison also catches stray output
    // elsewhere.
    ansi::Screen expected;
    // ANSI and the text-mode attribute number colours differently, with red and blue swapped: cyan
    // is 6 in 36m but 3 in the attribute.
    for (int x = 0; x < 80; ++x) expected.character(0, x) = 0xCD, expected.attribute(0, x) = 0x03;
    for (int x = 0; x < 5; ++x) {
        // Bold red, 1;31, is 4 plus 8 for bright: 0x0C. Bold yellow on blue, 1;33;44, is 6 plus 8
        // in the low digit and blue as 1 in the high digit: 0x1E. World starts at column offset
        // 10, as 10C and the one-based 4;11H put it.
        expected.character(1, x) = static_cast<uint8_t>("Hello"[x]), expected.attribute(1, x) = 0x0C;
        expected.character(3, 10 + x) = static_cast<uint8_t>("World"[x]), expected.attribute(3, 10 + x) = 0x1E;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ansi::Screen screen;
        assetkit::ImportReport report =
            assetkit::importEndScreenBytes("art.ans", std::vector<uint8_t>(c.art.begin(), c.art.end()), 1, screen);
        ASSERT_TRUE(report.ok()) << report.error;
        for (int row = 0; row < 25; ++row) {
            for (int x = 0; x < 80; ++x) {
                ASSERT_EQ(screen.character(row, x), expected.character(row, x)) << "row " << row << " column " << x;
                ASSERT_EQ(screen.attribute(row, x), expected.attribute(row, x)) << "row " << row << " column " << x;
            }
        }
    }
}

// A tall art-pack screen through the loader: the rows chosen show, and the
// --ansi export is the end screen's own 23 rows, which read back to the
// cells the loader was given.
TEST(OwnAssets, TallArtShowsTheRowsChosenAndItsExportReadsBack) {
    fs::path dir = freshFolder();
    std::string art;
    // A line is at most 76 characters, "row 40" and 70 shade characters, so none wraps and line n
    // stays row n. The colour digit changes from row to row, which shows a shift by a single row.
    for (int row = 1; row <= 40; ++row)
        art += esc + "1;3" + std::to_string(row % 8) + "mrow " + std::to_string(row) + std::string(70, '\xB1') + "\r\n";
    writeBytes(dir / "tall.ans", art);
    Outcome run = runTool("loader", {"--headless", "--end-screen", (dir / "tall.ans").string(), "--end-screen-rows",
                                     "10", "--keys", "esc@1", "--max-time", "11", "--sound", "none",
                                     "--no-end-screen", "--ansi", (dir / "shown.ans").string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The 23 rows from row 10 are 10 to 32, which leaves 1-9 above and 33-40 below.
    EXPECT_NE(run.errors.find("rows 1-9 and rows 33-40 are cut"), std::string::npos) << run.errors;
    // The same art and first row through the tool give the cells to compare with. The export needs
    // no row option, since it already begins with the chosen row.
    Outcome given = runTool("ansi_to_bin", {(dir / "tall.ans").string(), (dir / "given.bin").string(),
                                            "--end-screen-rows", "10"});
    ASSERT_EQ(given.exitCode, 0) << given.errors;
    Outcome back = runTool("ansi_to_bin", {(dir / "shown.ans").string(), (dir / "back.bin").string()});
    ASSERT_EQ(back.exitCode, 0) << back.errors;
    EXPECT_EQ(back.output, "") << "nothing is cut from the export";
    std::vector<unsigned char> cells = readBytes(dir / "back.bin");
    EXPECT_EQ(cells, readBytes(dir / "given.bin"));
    // 25 rows of 80 cells, 2 bytes each. The size also has to hold before the first 12 bytes are
    // read.
    ASSERT_EQ(cells.size(), size_t{4000});
    // Row 10 on top, in bright green (ESC[1;32m).
    EXPECT_EQ(std::string(cells.begin(), cells.begin() + 12), std::string("r\x0Ao\x0Aw\x0A \x0A" "1\x0A" "0\x0A", 12));
}

TEST(OwnAssets, IceColoursAreReported) {
    std::string sauce = "SAUCE00" + std::string(121, '\0');
    sauce[94] = 1, sauce[105] = 1;  // character art, iCE colours
    // Code 5 sets the blink bit, which iCE colours turn into a bright background. "bright
    // background" has 17 characters, the number of cells the note must give.
    const std::string art = esc + "5;47mbright background" + esc + "0m\x1a" + sauce;
    ansi::Screen screen;
    assetkit::ImportReport report =
        assetkit::importEndScreenBytes("ice.ans", std::vector<uint8_t>(art.begin(), art.end()), 1, screen);
    ASSERT_TRUE(report.ok()) << report.error;
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find("17 cells are drawn in iCE colours"), std::string::npos) << report.notes[0];
    // White background 7 plus the top bit gives the high digit F; the low digit is the default
    // foreground 7.
    EXPECT_EQ(screen.attribute(0, 0), 0xF7);
}

// One way to spoil an asset. make gets the path it may write to, option is the loader option that
// receives the file, and message is a part of the error text expected.
struct BadAsset {
    const char* name;
    const char* option;
    std::function<void(const fs::path&)> make;  // writes the file (or not)
    const char* message;
};

void writeText(const fs::path& path, const std::string& text) { writeBytes(path, text); }

std::vector<BadAsset> badAssets() {
    // Events shared by CMF and MIDI cases: after 0 ticks key 60 on with velocity 100, after 0x30 =
    // 48 ticks the same key with velocity 0, which ends it. There is no end-of-track event, so the
    // CMF cases that want one append 0, FF 2F 00.
    const std::string note = bytes({0x00, 0x90, 60, 100, 0x30, 0x90, 60, 0});
    // A playable CMF with one header byte changed.
    auto cmfWithHeaderByte = [note](int instruments, size_t at, char value) {
        // The returned function runs after this call and badAssets() have ended, so it must hold
        // its own copies of note and the arguments; capturing by reference would leave it with
        // dead variables.
        return [=](const fs::path& p) {
            std::string cmf = cmfFile(96, instruments, note + bytes({0, 0xFF, 0x2F, 0}));
            // Byte 0x08 set to 0x28 moves the music offset to 40, where the one 16-byte instrument
            // (40 to 55) begins. Byte 0x25 is the high byte of the instrument count, so 1 there
            // over a low byte of 0 reads as 256.
            cmf[at] = value;
            writeText(p, cmf);
        };
    };
    // The cases only describe files; nothing is written until the test calls make. The short BIN
    // case adds .bin to the path it is given and writes 3999 bytes, one less than 25 rows of 160.
    return {
        {"picture missing", "--picture", [](const fs::path&) {}, "cannot read"},
        {"picture a folder", "--picture", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"picture not a picture", "--picture", [](const fs::path& p) { writeText(p, "hello"); },
         "is not a picture the kit reads; give a JPEG, PNG"},
        {"picture cut short", "--picture",
         [](const fs::path& p) {
             // The first 3000 bytes keep the PNG signature, so the file is still recognised as a
             // picture and fails as a damaged one.
             std::vector<unsigned char> whole = readBytes(sourceDir() / "program/assets/source/picture.png");
             writeText(p, std::string(whole.begin(), whole.begin() + 3000));
         },
         "damaged"},
        {"end screen with nothing in the rows that show", "--end-screen",
         [](const fs::path& p) { writeText(p, std::string(26, '\n') + "x"); },
         "holds something only in row 27; --end-screen-rows 27 shows it"},
        {"end screen that is a picture", "--end-screen", [](const fs::path& p) { writeText(p, "GIF89a\x01\0\x01\0"); },
         "is a GIF picture, not an end screen"},
        {"end screen BIN too short", "--end-screen",
         [](const fs::path& p) { writeText(p.string() + ".bin", std::string(3999, ' ')); }, "160 bytes each"},
        {"end screen with an unknown sequence", "--end-screen", [](const fs::path& p) { writeText(p, esc + "6n"); },
         "unsupported escape"},
        {"song neither CMF nor MIDI", "--song", [](const fs::path& p) { writeText(p, "RIFF....WAVE"); },
         "neither a CMF file"},
        {"CMF clock 0", "--song",
         [note](const fs::path& p) {
             // The first argument is the clock rate, 96 in the cases that test something else. A
             // rate of 0 gives the timer nothing to count by.
             writeText(p, cmfFile(0, 1, note + bytes({0, 0xFF, 0x2F, 0})));
         },
         "the PIT cannot make it"},
        {"CMF clock 5000", "--song",
         [note](const fs::path& p) {
             writeText(p, cmfFile(5000, 1, note + bytes({0, 0xFF, 0x2F, 0})));
         },
         "at most 1000"},
        {"CMF without end-of-track", "--song", [note](const fs::path& p) { writeText(p, cmfFile(96, 1, note)); },
         "without its end-of-track event"},
        {"CMF that ends at once", "--song",
         [](const fs::path& p) {
             // Both delta times are 0, so the song ends on the tick it starts. The shared note
             // would not do here, because it lasts 48 ticks.
             writeText(p, cmfFile(96, 1, bytes({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00})));
         },
         "ends at its first tick"},
        {"CMF without a note", "--song",
         [](const fs::path& p) {
             // The end comes after 0x60 = 96 ticks, so the song has a length and only the absence
             // of a note is left to report.
             writeText(p, cmfFile(96, 1, bytes({0x60, 0xFF, 0x2F, 0x00})));
         },
         "plays no note"},
        {"CMF larger than the song slot", "--song",
         [note](const fs::path& p) {
             // The song itself is playable; the 70000 zeros behind it push the file past the 65520
             // bytes of the slot.
             writeText(p, cmfFile(96, 1, note + bytes({0, 0xFF, 0x2F, 0})) + std::string(70000, '\0'));
         },
         "song slot holds 65520"},
        {"CMF without instruments", "--song",
         [note](const fs::path& p) {
             writeText(p, cmfFile(96, 0, note + bytes({0, 0xFF, 0x2F, 0})));
         },
         "no instruments"},
        {"CMF whose music starts inside its instruments", "--song", cmfWithHeaderByte(1, 0x08, 0x28),
         "lies inside its instrument block (bytes 40 to 55)"},
        {"CMF whose instrument count word is 256", "--song", cmfWithHeaderByte(0, 0x25, 1),
         "is 256, and the driver reads only its low byte"},
        {"MIDI of format 2", "--song", [note](const fs::path& p) { writeText(p, midiFile(2, 96, {note})); },
         "format 2"},
        {"MIDI track cut short", "--song",
         [note](const fs::path& p) {
             // The track header still states the full length after 6 bytes are cut from the end,
             // so the track claims more than the file holds.
             std::string file = midiFile(0, 96, {note});
             writeText(p, file.substr(0, file.size() - 6));
         },
         "past the end of the file"},
        {"MIDI without a note", "--song",
         [](const fs::path& p) {
             // C0 5 is a program change: a valid event that selects an instrument but sounds
             // nothing.
             writeText(p, midiFile(0, 96, {bytes({0x00, 0xC0, 5})}));
         },
         "plays no note"},
        {"MIDI running for days", "--song",
         [](const fs::path& p) {
             // FF FF FF 7F is the largest MIDI delta time, 268435455 ticks. With 1 tick per
             // quarter note and the default tempo of half a second each, the key is held for about
             // 1553 days.
             writeText(p, midiFile(0, 1, {bytes({0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0})}));
         },
         "run past 24 hours"},
        {"MIDI data without a status", "--song",
         [](const fs::path& p) {
             // 60 is below 0x80 and so a data byte. It may stand without a status byte only when
             // an earlier event supplied one, and here it is the first event.
             writeText(p, midiFile(0, 96, {bytes({0x00, 60, 100})}));
         },
         "running status with nothing to repeat"},
    };
}

// First each bad asset gets a run of its own, then a good photo is named as both input and output,
// and last --ramp is given without a picture.
TEST(OwnAssets, AnAssetThatCannotBeUsedStopsTheRunWithStatusTwoAndNothingWritten) {
    for (const BadAsset& c : badAssets()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case lets the listing at the end show what this one run wrote.
        fs::path dir = freshFolder();
        fs::path input = dir / "asset";
        c.make(input);
        // Follows the case that wrote its file under a .bin name, so the loader gets the file that
        // exists.
        if (fs::exists(input.string() + ".bin")) input += ".bin";
        // Sound and screenshot are both requested, so a run that went ahead despite the bad asset
        // would leave files to find.
        Outcome out =
            runTool("loader", {"--headless", c.option, input.string(), "--wav", (dir / "song.wav").string(),
                               "--screenshot", (dir / "shot.png@1").string(), "--keys", "esc@2", "--max-time", "17"});
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.errors.find(c.message), std::string::npos) << out.errors;
        EXPECT_NE(out.errors.find(c.option), std::string::npos) << out.errors;
        // Only the input, asset or asset.bin, may be in the folder; names that begin otherwise are
        // output.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_TRUE(entry.path().filename().string().rfind("asset", 0) == 0) << "written: " << entry.path();
    }
    fs::path dir = freshFolder();
    fs::copy_file(sourceDir() / "tests/host/assetkit/own_loader/photo.png", dir / "photo.png");
    const std::vector<unsigned char> photo = readBytes(dir / "photo.png");
    // With --screenshot the input's name carries @3, so the loader has to split off the time
    // before it can see that both are one file.
    for (const std::vector<std::string>& output : std::vector<std::vector<std::string>>{
             {"--screenshot", (dir / "photo.png@3").string()}, {"--wav", (dir / "photo.png").string()}}) {
        SCOPED_TRACE(output[0]);
        std::vector<std::string> args = {"--headless", "--picture", (dir / "photo.png").string(), "--keys", "esc@4",
                                         "--max-time", "19"};
        args.insert(args.end(), output.begin(), output.end());
        Outcome over = runTool("loader", args);
        EXPECT_EQ(over.exitCode, 2);
        EXPECT_NE(over.errors.find("would destroy the input"), std::string::npos) << over.errors;
        // The exit code alone would not show a file already truncated, so the bytes are compared
        // as well.
        EXPECT_EQ(readBytes(dir / "photo.png"), photo);
    }
    Outcome ramp = runTool("loader", {"--headless", "--ramp", "000000:ffffff"});
    EXPECT_EQ(ramp.exitCode, 2);
    EXPECT_NE(ramp.errors.find("give the picture with --picture"), std::string::npos) << ramp.errors;
}

}  // namespace

namespace {

// A tool never writes over what it reads, by the same name or another one
// (a hard link, a symlink).
TEST(OwnAssets, NoToolWritesOverItsOwnInput) {
    fs::path dir = freshFolder();
    fs::copy_file(sourceDir() / "tests/host/assetkit/own_loader/bbs.ans", dir / "art.ans");
    fs::copy_file(sourceDir() / "tests/host/assetkit/own_loader/photo.png", dir / "photo.png");
    fs::copy_file(sourceDir() / "tests/host/assetkit/own_loader/tune.mid", dir / "tune.mid");
    // The link has another name and extension but is the same file, so comparing path names would
    // not find the clash.
    fs::create_hard_link(dir / "photo.png", dir / "photo-link.bin");
    fs::create_symlink(dir / "tune.mid", dir / "TUNE.EXE");
    const std::vector<unsigned char> art = readBytes(dir / "art.ans"), photo = readBytes(dir / "photo.png"),
                                     tune = readBytes(dir / "tune.mid");
    // The clash sits in different places: the main output, a --preview behind a harmless first
    // output, a hard link, a symlink, and a --cycle-mask file, which is an input just like the
    // picture.
    const struct {
        const char* tool;
        std::vector<std::string> arguments;
    } cases[] = {
        {"ansi_to_bin", {(dir / "art.ans").string(), (dir / "art.ans").string()}},
        {"ansi_to_bin",
         {(dir / "art.ans").string(), (dir / "out.bin").string(), "--preview", (dir / "art.ans").string()}},
        {"png_to_picture",
         {(dir / "photo.png").string(), (dir / "photo-link.bin").string(), (dir / "pal.bin").string()}},
        {"make_loader_exe", {"--song", (dir / "tune.mid").string(), (dir / "TUNE.EXE").string()}},
        {"make_loader_exe", {"--picture", (dir / "photo.png").string(), (dir / "photo.png").string()}},
        {"png_to_picture",
         {(dir / "photo.png").string(), (dir / "pic.bin").string(), (dir / "pal.bin").string(), "--cycle-mask",
          (dir / "photo-link.bin").string(), "--preview", (dir / "photo-link.bin").string()}},
        {"loader", {"--headless", "--picture", (dir / "photo.png").string(), "--cycle-mask",
                    (dir / "photo-link.bin").string(), "--ansi", (dir / "photo-link.bin").string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.back());
        Outcome out = runTool(c.tool, c.arguments);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.errors.find("would destroy the input"), std::string::npos) << out.errors;
    }
    // The links lead to the same data as photo.png and tune.mid, so these comparisons also catch a
    // write made through a link.
    EXPECT_EQ(readBytes(dir / "art.ans"), art);
    EXPECT_EQ(readBytes(dir / "photo.png"), photo);
    EXPECT_EQ(readBytes(dir / "tune.mid"), tune);
    // out.bin and pal.bin were acceptable outputs in runs refused for another path. Their absence
    // shows that the outputs are checked before the first one is written.
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
    EXPECT_FALSE(fs::exists(dir / "pal.bin"));
}

}  // namespace
