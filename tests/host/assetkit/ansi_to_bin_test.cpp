// SPDX-License-Identifier: MIT
// ansi_to_bin: how ANSI art lands in the 80x25 cells, how art of any height
// is cut to the 23 rows that show, what it rejects, and that a rejected input
// leaves an existing output alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/assetkit/test_media.h"
#include "tests/host/assetkit/tool_runner.h"
#include "tests/support/media/media_files.h"

namespace {

using namespace asset_tools;
namespace fs = std::filesystem;

// ESC and '[', which open a control sequence; the cases add parameters and a final letter.
const std::string esc = "\x1b[";

// Writes the input into `dir`, then runs the tool with the input path, the output path and
// `options`, in that order. It judges nothing itself, so tests of accepted and of rejected input
// can both use it.
Outcome convert(const fs::path& dir, const std::string& art, const char* inputName = "in.ans",
                std::vector<std::string> options = {}) {
    writeBytes(dir / inputName, art);
    std::vector<std::string> args = {(dir / inputName).string(), (dir / "out.bin").string()};
    args.insert(args.end(), options.begin(), options.end());
    return runTool("ansi_to_bin", args);
}

// A SAUCE record: data type 1 (character) or 5 (BinaryText), TInfo1 the
// width in columns, TFlags bit 0 for iCE colours, `comments` lines of
// comment before it.
std::string sauceRecord(char dataType = 1, int width = 80, char flags = 0, int comments = 0) {
    std::string s = "SAUCE00" + std::string("Title X X X X X X X X X X X X X X X").substr(0, 35);
    s.resize(128, 'X');  // nothing in it may reach the screen
    s[94] = dataType;
    s[95] = 1;
    // Low byte first: a width of 160 is stored as A0 00.
    s[96] = static_cast<char>(width & 0xFF), s[97] = static_cast<char>(width >> 8);
    s[104] = static_cast<char>(comments);
    s[105] = flags;
    return s;
}

// Reserves the whole length first, as one case joins 214,800 pieces of 7 bytes, about 1.5 million
// bytes.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(AnsiToBin, PlacesCharactersWithTheirColours) {
    struct Case {
        const char* name;
        std::string art;
        // Counted from 0, while the positions in the escapes count from 1.
        int row, column;
        unsigned char character, attribute;
    };
    // Attributes are background times 16 plus foreground, with 8 for bold and 0x80 for blinking:
    // cyan on magenta, 36;45, is 3 and 5, so 0x53. A full row leaves the wrap pending until the
    // next character, so 80 '=' and then LF or CR LF put Q on row 1, not row 2. The cursor may
    // pass below the screen: 30 down and 25 up ends on row 5.
    const Case cases[] = {
        {"defaults", "A", 0, 0, 'A', 0x07},
        {"bold red on blue", esc + "1;31;44mA", 0, 0, 'A', 0x1C},
        {"blinking green", esc + "5;32mB", 0, 0, 'B', 0x82},
        {"reset after colour", esc + "1;33m" + esc + "0mC", 0, 0, 'C', 0x07},
        {"cyan and magenta swap red and blue", esc + "36;45mD", 0, 0, 'D', 0x53},
        {"carriage return overwrites", "AB\rC", 0, 0, 'C', 0x07},
        {"cursor forward", esc + "10CX", 0, 10, 'X', 0x07},
        {"cursor back stops at column 0", "X" + esc + "5DY", 0, 0, 'Y', 0x07},
        {"cursor up and down", "\r\n\r\n" + esc + "A" + esc + "3BZ", 4, 0, 'Z', 0x07},
        {"absolute position", esc + "3;5HX", 2, 4, 'X', 0x07},
        {"CP437 shading", esc + "1;34m\xB2", 0, 0, 0xB2, 0x09},
        {"a full row then CR LF", std::string(80, '=') + "\r\nQ", 1, 0, 'Q', 0x07},
        {"column 80", std::string(79, ' ') + "E", 0, 79, 'E', 0x07},
        {"row 23 is the last one shown", esc + "23;1HW", 22, 0, 'W', 0x07},
        {"SAUCE ignored", "S\x1a" + sauceRecord(), 0, 0, 'S', 0x07},
        {"untouched cells are blank", "", 10, 40, ' ', 0x0F},
        {"a character past column 80 wraps to the next row", std::string(80, '=') + "Q", 1, 0, 'Q', 0x07},
        {"a full row then LF leaves no empty row", std::string(80, '=') + "\nQ", 1, 0, 'Q', 0x07},
        {"cursor down goes on below the screen, and comes back up", esc + "30B" + esc + "25AZ", 5, 0, 'Z', 0x07},
        {"an escape's parameters past the 16th are dropped", esc + std::string(100000, ';') + "1;31mZ", 0, 0, 'Z',
         0x07},
        {"cursor forward stops at column 80", esc + "9999CE", 0, 79, 'E', 0x07},
        {"cursor up and back stop at the corner", "\r\n  " + esc + "9999A" + esc + "9999DY", 0, 0, 'Y', 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        Outcome out = convert(dir, c.art);
        // An assertion rather than an expectation, because everything below reads the output file.
        ASSERT_EQ(out.exitCode, 0) << out.errors;
        std::vector<unsigned char> cells = readBytes(dir / "out.bin");
        ASSERT_EQ(cells.size(), size_t{4000});
        // For row 5, column 0 this is byte 800, the character; its attribute follows at 801.
        size_t at = 160 * c.row + 2 * c.column;
        EXPECT_EQ(cells[at], c.character);
        EXPECT_EQ(cells[at + 1], c.attribute);
        // The two rows below the 23 shown ones have to be blank with attribute 0x0F in every case,
        // whatever the art did.
        for (size_t i = 23 * 160; i < 4000; i += 2) {
            ASSERT_EQ(cells[i], ' ');
            ASSERT_EQ(cells[i + 1], 0x0F);
        }
    }
}

// Every rejection has to give exit code 2, a message naming the cause, and an untouched output
// file.
TEST(AnsiToBin, RejectsWhatIsNoEndScreenAndKeepsTheOldOutput) {
    struct Case {
        const char* name;
        std::string art;
        const char* inputName;
        const char* message;
    };
    // The first case moves down 214,800 times 9,999 rows, 2,147,785,200 in all and more than a
    // signed 32-bit integer holds; the row 100000 in the message shows that the count stops at a
    // limit. The short BIN has 3998 bytes, 24 rows and 158 bytes over. The PNG named .bin is 8 +
    // 3992 = 4000 bytes, a valid size for a screen, so only its signature can give it away.
    const Case cases[] = {
        // Found by a hostile file: the row count once overflowed and indexed memory before the screen.
        {"ESC[9999B repeated 214,800 times", repeated(esc + "9999B", 214800) + "#", "in.ans",
         "holds something only in row 100000; --end-screen-rows 100000 shows it"},
        {"a SAUCE record 160 columns wide", "A\x1a" + sauceRecord(1, 160), "in.ans", "160 columns wide"},
        {"position past column 80", esc + "1;81H", "in.ans", "beyond column 80"},
        {"unsupported sequence", esc + "6n", "in.ans", "unsupported escape"},
        {"escape cut off", "AB" + esc + "1;3", "in.ans", "cut off"},
        {"bare escape",
         "\x1b"
         "A",
         "in.ans", "not followed by '['"},
        {"short BIN", std::string(3998, ' '), "in.bin", "rows of 80 cells, 160 bytes each"},
        {"a PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "board.ans", "is a PNG picture, not an end screen"},
        {"a JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF", "board.ans", "is a JPEG picture, not an end screen"},
        {"a MIDI song", test_media::midiFile(0, 96, {""}), "board.ans", "is a MIDI song, not an end screen"},
        {"a PNG named .bin", "\x89PNG\r\n\x1a\n" + std::string(3992, '\0'), "board.bin", "is a PNG picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        // Stands for the result of an earlier run, which a rejected input may not overwrite.
        writeBytes(dir / "out.bin", "old screen");
        Outcome out = convert(dir, c.art, c.inputName);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.errors.find(c.message), std::string::npos) << out.errors;
        EXPECT_EQ(readText(dir / "out.bin"), "old screen");
        // Nor may the temporary file stay behind.
        EXPECT_FALSE(fs::exists(dir / "out.bin.tmp"));
    }
    fs::path dir = freshFolder();
    // Called without convert(), which would create the file that has to be absent.
    Outcome missing = runTool("ansi_to_bin", {(dir / "absent.ans").string(), (dir / "out.bin").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.errors.find("cannot read"), std::string::npos) << missing.errors;
}

// Art of any height: the end screen is its 23 rows from the first (or from
// --end-screen-rows FROM), and the note says which rows that hold something
// are cut. Each row of the art below is its own number in its first cells.
TEST(AnsiToBin, TallArtIsCutToTheRowsThatShow) {
    // Every row ends in CR LF, so the cursor finishes one row below the last text. That empty row
    // does not count as art: 23 numbered rows must pass without a note.
    auto numbered = [](int rows) {
        std::string art;
        for (int row = 1; row <= rows; ++row) art += "row " + std::to_string(row) + "\r\n";
        return art;
    };
    // The same numbering as raw cells: each text is padded to 80 characters and given attribute
    // 0x07, so 30 rows make 4800 bytes.
    std::string binRows;
    for (int row = 1; row <= 30; ++row) {
        std::string text = "row " + std::to_string(row);
        text.resize(80, ' ');
        for (char c : text) binRows += std::string(1, c) + "\x07";
    }
    struct Case {
        const char* name;
        std::string art;
        const char* inputName;
        std::vector<std::string> options;
        int firstShown;   // the art's row on the screen's first, from 1; 0: no row numbers to read
        const char* note;  // empty: none
    };
    // From row 10 the 23 rows shown are 10 to 32, which leaves 1-9 and 33-40 cut. The wrapped art
    // is 25 * 80 + 1 = 2001 characters, one of them on row 26, hence 24-26. A cut range runs from
    // the first row not shown to the last that holds something, so a coloured space in row 25
    // gives 24-25 although row 24 is empty.
    const std::vector<Case> cases = {
        {"23 rows: nothing cut", numbered(23), "in.ans", {}, 1, ""},
        {"40 rows", numbered(40), "in.ans", {}, 1, "the art reaches row 40, and the end screen shows 23 rows, 1-23"},
        {"40 rows from row 10", numbered(40), "in.ans", {"--end-screen-rows", "10"}, 10,
         "shows 23 rows, 10-32 (the slide brings no more into view): rows 1-9 and rows 33-40 are cut"},
        {"text in row 24", "A" + esc + "24;1H#", "in.ans", {}, 0, "no more into view): row 24 is cut"},
        {"a row wrapped below row 25", std::string(25 * 80 + 1, '#'), "in.ans", {}, 0, "rows 24-26 are cut"},
        {"a coloured space in row 25", "A" + esc + "25;1H" + esc + "44m ", "in.ans", {}, 0, "rows 24-25 are cut"},
        {"a BIN of 30 rows", binRows, "in.bin", {}, 1, "rows 24-30 are cut"},
        {"a BIN of 30 rows from row 8", binRows, "in.bin", {"--end-screen-rows", "8"}, 8, "rows 1-7 are cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        Outcome out = convert(dir, c.art, c.inputName, c.options);
        // Cutting is no error: the run succeeds, and the note is looked for in the normal output
        // below.
        ASSERT_EQ(out.exitCode, 0) << out.errors;
        std::vector<unsigned char> cells = readBytes(dir / "out.bin");
        ASSERT_EQ(cells.size(), size_t{4000});
        // Cases with 0 here carry no row numbers, so only their blank rows and their note are
        // checked.
        if (c.firstShown > 0) {
            for (int row = 0; row < 23; ++row) {
                std::string text;
                // Eight cells are more than the longest label, "row 40", needs, so the padding is
                // compared too and "row 1" cannot pass for "row 10".
                for (int column = 0; column < 8; ++column) text += static_cast<char>(cells[160 * row + 2 * column]);
                std::string want = "row " + std::to_string(c.firstShown + row);
                want.resize(8, ' ');
                ASSERT_EQ(text, want) << "screen row " << row;
            }
        }
        for (size_t i = 23 * 160; i < 4000; i += 2) ASSERT_TRUE(cells[i] == ' ' && cells[i + 1] == 0x0F) << i;
        // With nothing cut, the word itself may not appear in the output.
        if (*c.note == '\0') EXPECT_EQ(out.output.find("cut"), std::string::npos) << out.output;
        else EXPECT_NE(out.output.find(c.note), std::string::npos) << out.output;
    }
    fs::path dir = freshFolder();
    // Rows count from 1, so 0 is refused as a usage error instead of being taken as the first row.
    Outcome wrongRow = convert(dir, numbered(40), "in.ans", {"--end-screen-rows", "0"});
    EXPECT_EQ(wrongRow.exitCode, 2);
    EXPECT_NE(wrongRow.errors.find("is no row number"), std::string::npos) << wrongRow.errors;
}

// A SAUCE record may carry comment lines, a block of "COMNT" and 64 bytes a
// line before the record; in a BIN, or in ANSI without Ctrl-Z before them,
// nothing but the block's size keeps them off the screen.
TEST(AnsiToBin, SauceCommentsStayOffTheScreen) {
    // Lower-case letters fill all 25 rows, so upper-case text from the comments or the record
    // would stand out.
    std::string cells;
    for (int i = 0; i < 2000; ++i) cells += std::string(1, static_cast<char>('a' + i % 26)) + "\x1e";
    // 5 + 2 * 64 = 133 bytes. Each line has a letter of its own, so the searches below notice
    // either one leaking, for instance if only one line were skipped.
    const std::string comments = "COMNT" + std::string(64, 'C') + std::string(64, 'D');
    struct Case {
        const char* name;
        std::string file;
        const char* inputName;
        std::string screenStart;  // the characters of the first cells
    };
    // In the ANSI case the space after "Hello" matters: it shows that the text stops exactly where
    // the comment block begins.
    const std::vector<Case> cases = {
        {"BIN with two comment lines", cells + "\x1a" + comments + sauceRecord(5, 80, 0, 2), "in.bin", "abcdef"},
        {"ANSI with comments and no Ctrl-Z", "Hello" + comments + sauceRecord(1, 80, 0, 2), "in.ans", "Hello "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        Outcome out = convert(dir, c.file, c.inputName);
        ASSERT_EQ(out.exitCode, 0) << out.errors;
        std::vector<unsigned char> result = readBytes(dir / "out.bin");
        ASSERT_EQ(result.size(), size_t{4000});
        std::string characters;
        // Takes the even bytes only, because attributes between the characters would hide a leaked
        // "COMNT" from the search.
        for (size_t i = 0; i < result.size(); i += 2) characters += static_cast<char>(result[i]);
        EXPECT_EQ(characters.substr(0, c.screenStart.size()), c.screenStart);
        EXPECT_EQ(characters.find("COMNT"), std::string::npos);
        EXPECT_EQ(characters.find("CCCC"), std::string::npos);
        EXPECT_EQ(characters.find("DDDD"), std::string::npos);
    }
}

// A dump is copied rather than interpreted, except for the attributes of the two rows that are not
// shown.
TEST(AnsiToBin, BinInputIsTakenAsCellsWithHiddenRowsMadeBright) {
    std::string cells;
    for (int i = 0; i < 2000; ++i)
        cells += std::string(1, static_cast<char>(i < 23 * 80 ? 'a' + i % 26 : ' ')) + "\x07";
    fs::path dir = freshFolder();
    // Upper case on purpose: the extension has to count in either case.
    Outcome out = convert(dir, cells, "in.BIN");
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    std::vector<unsigned char> result = readBytes(dir / "out.bin");
    ASSERT_EQ(result.size(), size_t{4000});
    // The 23 shown rows have to come through byte for byte, attributes included.
    EXPECT_EQ(std::string(result.begin(), result.begin() + 23 * 160), cells.substr(0, 23 * 160));
    for (size_t i = 23 * 160; i < 4000; i += 2) EXPECT_EQ(result[i + 1], 0x0F) << "byte " << i + 1;
}

// Ctrl-Z (0x1A) ends ANSI text, but in a BIN dump it is a character or an
// attribute (bright green on blue) like any other; only a SAUCE record behind
// the 4,000 bytes, with the Ctrl-Z written before it, is not part of the screen.
TEST(AnsiToBin, BinCellsHoldingCtrlZAreTakenWhole) {
    // Odd cells hold 0x1A as character and attribute, even cells as attribute alone. The hidden
    // rows are already blanks with 0x0F, so brightening them changes nothing and the output can be
    // compared with the input as a whole.
    std::string cells;
    for (int i = 0; i < 2000; ++i)
        cells += i < 23 * 80 ? std::string(i % 2 ? "\x1a\x1a" : "A\x1a") : std::string(" \x0f");
    // The last file has no .bin extension, so data type 5 in its record has to mark it as cells. A
    // width field of 160, which is refused for ANSI text, is accepted with this type.
    const struct {
        const char* name;
        std::string file;
        const char* inputName;
    } cases[] = {
        {"raw", cells, "in.bin"},
        {"with Ctrl-Z and SAUCE behind", cells + "\x1a" + sauceRecord(5, 160), "in.bin"},
        {"named otherwise, SAUCE says BinaryText", cells + "\x1a" + sauceRecord(5, 160), "in.xb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        Outcome out = convert(dir, c.file, c.inputName);
        ASSERT_EQ(out.exitCode, 0) << out.errors;
        std::vector<unsigned char> result = readBytes(dir / "out.bin");
        EXPECT_EQ(std::string(result.begin(), result.end()), cells);
    }
}

// Ties the art in the source tree to the converted screen kept beside it: whoever changes the art
// or the conversion has to regenerate the data file.
TEST(AnsiToBin, CommittedArtConvertsToTheCommittedEndScreen) {
    fs::path dir = freshFolder();
    Outcome out =
        runTool("ansi_to_bin", {(sourceDir() / "program/assets/source/end_screen.ans").string(),
                                (dir / "end_screen.bin").string(), "--preview", (dir / "end_screen.png").string()});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(readBytes(dir / "end_screen.bin"), readBytes(sourceDir() / "program/assets/data/end_screen.bin"));
    std::vector<unsigned char> preview = readBytes(dir / "end_screen.png");
    // The header fields read below end at byte 23.
    ASSERT_GT(preview.size(), size_t{24});
    EXPECT_EQ(std::string(preview.begin() + 1, preview.begin() + 4), "PNG");
    // 720x400: 80 cells of 9 pixels by 25 rows of 16.
    EXPECT_EQ(preview[16] << 24 | preview[17] << 16 | preview[18] << 8 | preview[19], 720);
    // High byte first: 400 is 00 00 01 90, that is 256 + 144.
    EXPECT_EQ(preview[20] << 24 | preview[21] << 16 | preview[22] << 8 | preview[23], 400);
}

// The preview is drawn by the virtual PC's VGA: it is the screen the loader
// leaves, where the end screen's rows 0 to 22 stand on screen rows 2 to 24
// and rows 0 and 1 are blank (the DOS cursor blinks in one cell of it).
TEST(AnsiToBin, PreviewIsWhatTheLoaderShows) {
    fs::path dir = freshFolder();
    Outcome out = runTool("ansi_to_bin", {(sourceDir() / "program/assets/source/end_screen.ans").string(),
                                          (dir / "end.bin").string(), "--preview", (dir / "preview.png").string()});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    // The loader runs headless on the screen just converted and saves a screenshot, which gives an
    // independent picture to hold the preview against.
    Outcome run = runTool(
        "loader", {"--headless", "--end-screen", (dir / "end.bin").string(), "--keys", "esc@1", "--max-time", "11",
                   "--sound", "none", "--no-end-screen", "--screenshot", (dir / "shot.png").string() + "@1000"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    media::RgbImage previewImage, screenImage;
    std::string error;
    ASSERT_TRUE(media::readPng(dir / "preview.png", previewImage, error)) << error;
    ASSERT_TRUE(media::readPng(dir / "shot.png", screenImage, error)) << error;
    // Both sizes are asserted before any pixel is read, as the offsets below assume 720 by 400.
    ASSERT_EQ(previewImage.width, 720);
    ASSERT_EQ(previewImage.height, 400);
    ASSERT_EQ(screenImage.width, 720);
    ASSERT_EQ(screenImage.height, 400);
    const std::vector<uint8_t>& preview = previewImage.rgb;
    const std::vector<uint8_t>& screen = screenImage.rgb;
    // Differences are gathered by cell, not by pixel, because the cursor may change several dots
    // of the one cell it stands in.
    std::vector<int> differentCells;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            bool same = true;
            for (int y = 0; y < 16 && same; ++y) {
                const size_t at = (static_cast<size_t>(row * 16 + y) * 720 + column * 9) * 3;
                same = std::equal(preview.begin() + at, preview.begin() + at + 27, screen.begin() + at);
            }
            if (!same) differentCells.push_back(row * 80 + column);
        }
    }
    // The message is built only when the check fails, and then the list has at least two entries,
    // so reading its first is valid.
    EXPECT_LE(differentCells.size(), 1u) << "cells other than the cursor's differ, the first at row "
                                         << differentCells[0] / 80 << " column " << differentCells[0] % 80;
}

// The preview has to catch blinking cells in the phase where the character is visible, and treat
// bit 7 as blinking rather than as a bright background.
TEST(AnsiToBin, PreviewShowsBlinkingCellsWithTheirCharacters) {
    fs::path dir = freshFolder();
    std::string cells;
    for (int i = 0; i < 2000; ++i) cells += " \x07";
    // 0x9E is 0x80 for blinking, background 1 and foreground 14; the neighbour's 0x1E differs only
    // in the blink bit, so the two cells have to look the same.
    cells[0] = 'A', cells[1] = static_cast<char>(0x9E);  // blinking yellow on blue
    cells[2] = 'A', cells[3] = 0x1E;                     // yellow on blue
    writeBytes(dir / "in.bin", cells);
    Outcome out = runTool("ansi_to_bin", {(dir / "in.bin").string(), (dir / "out.bin").string(), "--preview",
                                          (dir / "preview.png").string()});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    media::RgbImage previewImage;
    std::string error;
    ASSERT_TRUE(media::readPng(dir / "preview.png", previewImage, error)) << error;
    ASSERT_EQ(previewImage.width, 720);
    ASSERT_EQ(previewImage.height, 400);
    const std::vector<uint8_t>& preview = previewImage.rgb;
    int yellow = 0, blue = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The art's first row stands on screen row 2, counted from 0, below the two blank rows
            // the loader leaves.
            const uint8_t* blinking = &preview[(static_cast<size_t>(2 * 16 + y) * 720 + x) * 3];  // on screen row 3
            // The next cell to the right, 9 pixels of 3 bytes further on.
            const uint8_t* steady = blinking + 9 * 3;
            EXPECT_TRUE(std::equal(blinking, blinking + 3, steady)) << "dot " << x << " of line " << y;
            // Each comparison adds 0 or 1, so these count the dots of bright yellow (255, 255, 85)
            // and of plain blue (0, 0, 170) in the blinking cell.
            yellow += blinking[0] == 255 && blinking[1] == 255 && blinking[2] == 85;
            blue += blinking[0] == 0 && blinking[1] == 0 && blinking[2] == 170;
        }
    }
    // A cell has 9 * 16 = 144 dots. The limits are loose so that the exact shape of the letter
    // does not matter: equality with the neighbour alone would also hold if both cells were empty.
    EXPECT_GT(yellow, 10) << "the character's dots";
    EXPECT_GT(blue, 60) << "the background, without the bright bit";
}

}  // namespace
