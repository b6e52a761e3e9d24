// ansi_to_bin: how ANSI art lands in the 80x25 cells, what it rejects, and
// that a rejected input leaves an existing output alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

using namespace asset_tools;
namespace fs = std::filesystem;

// ESC and '[', the two bytes that open an ANSI control sequence; each use appends the parameters
// and the final letter.
const std::string esc = "\x1b[";

// Writes the art into `dir` and runs the tool on it, with out.bin beside it. The outcome goes back
// unjudged, so accepting and rejecting tests share this; the extension in `inputName` tells ANSI
// text from a dump of cells.
Outcome convert(const fs::path& dir, const std::string& art, const char* inputName = "in.ans") {
    writeBytes(dir / inputName, art);
    return runTool("ansi_to_bin", {(dir / inputName).string(), (dir / "out.bin").string()});
}

// A bare 128-byte record without the Ctrl-Z before it, which the caller has to add.
std::string sauceRecord() {
    std::string s = "SAUCE00" + std::string("Title X X X X X X X X X X X X X X X").substr(0, 35);
    s.resize(128, 'X');  // nothing in it may reach the screen
    s[104] = 0;          // no comment lines
    return s;
}

TEST(AnsiToBin, PlacesCharactersWithTheirColours) {
    struct Case {
        const char* name;
        std::string art;
        // Counted from 0, whereas ANSI positions count from 1: ESC[3;5H is row 2, column 4 here.
        int row, column;
        unsigned char character, attribute;
    };
    // An attribute is the background times 16 plus the foreground, with 8 for bold and 0x80 for
    // blinking. ANSI and the VGA number red and blue the other way round: bold red on blue,
    // 1;31;44, gives 8 + 4 and 1, so 0x1C.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        Outcome out = convert(dir, c.art);
        // Stops here on failure, since the checks below index the output.
        ASSERT_EQ(out.exitCode, 0) << out.errors;
        std::vector<unsigned char> cells = readBytes(dir / "out.bin");
        ASSERT_EQ(cells.size(), size_t{4000});
        // Two bytes a cell, character first, and 160 a row: row 2, column 4 starts at byte 328.
        size_t at = 160 * c.row + 2 * c.column;
        EXPECT_EQ(cells[at], c.character);
        EXPECT_EQ(cells[at + 1], c.attribute);
        // Rows 23 and 24, bytes 3680 to 3999, have to be bright white blanks whatever the art
        // holds.
        for (size_t i = 23 * 160; i < 4000; i += 2) {
            ASSERT_EQ(cells[i], ' ');
            ASSERT_EQ(cells[i + 1], 0x0F);
        }
    }
}

TEST(AnsiToBin, RejectsArtThatDoesNotFitAndKeepsTheOldOutput) {
    struct Case {
        const char* name;
        std::string art;
        const char* inputName;
        const char* message;
    };
    // Each input breaks one rule. The last BIN is 3680 + 1 + 319 = 4000 bytes, so its size passes
    // and only the '#' in row 24 can be the reason; the coloured space shows that a visible
    // background counts as content too.
    const Case cases[] = {
        {"81 columns", std::string(81, '#'), "in.ans", "beyond column 80"},
        {"a 26th row", std::string(25, '\n') + "#", "in.ans", "below row 25"},
        {"text in row 24", esc + "24;1H#", "in.ans", "must stay blank"},
        {"a coloured space in row 25", esc + "25;1H" + esc + "44m ", "in.ans", "must stay blank"},
        {"position off the screen", esc + "26;1H", "in.ans", "outside 80x25"},
        {"unsupported sequence", esc + "6n", "in.ans", "unsupported escape"},
        {"escape cut off", "AB" + esc + "1;3", "in.ans", "cut off"},
        {"bare escape", "\x1b" "A", "in.ans", "not followed by '['"},
        {"short BIN", std::string(3998, ' '), "in.bin", "exactly 4000"},
        {"BIN with art in row 24", std::string(23 * 160, ' ') + "#" + std::string(319, '\x0F'), "in.bin",
         "must stay blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        // An earlier result is put in place first, so that a tool which opens its output before
        // checking the input is caught.
        writeBytes(dir / "out.bin", "old screen");
        Outcome out = convert(dir, c.art, c.inputName);
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_NE(out.errors.find(c.message), std::string::npos) << out.errors;
        EXPECT_EQ(readText(dir / "out.bin"), "old screen");
        // A rejected run may not leave its temporary file behind either.
        EXPECT_FALSE(fs::exists(dir / "out.bin.tmp"));
    }
    fs::path dir = freshFolder();
    // Run directly because convert() would create the input.
    Outcome missing = runTool("ansi_to_bin", {(dir / "absent.ans").string(), (dir / "out.bin").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("cannot read"), std::string::npos) << missing.errors;
}

TEST(AnsiToBin, BinInputIsTakenAsCellsWithHiddenRowsMadeBright) {
    std::string cells;
    // Letters in the 23 shown rows and spaces below, all with attribute 0x07, so the hidden rows
    // differ from the expected output only in their attribute.
    for (int i = 0; i < 2000; ++i) cells += std::string(1, static_cast<char>(i < 23 * 80 ? 'a' + i % 26 : ' ')) + "\x07";
    fs::path dir = freshFolder();
    // The upper-case extension has to be recognised as well.
    Outcome out = convert(dir, cells, "in.BIN");
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    std::vector<unsigned char> result = readBytes(dir / "out.bin");
    ASSERT_EQ(result.size(), size_t{4000});
    EXPECT_EQ(std::string(result.begin(), result.begin() + 23 * 160), cells.substr(0, 23 * 160));
    for (size_t i = 23 * 160; i < 4000; i += 2) EXPECT_EQ(result[i + 1], 0x0F) << "byte " << i + 1;
}

// Guards against the art and the converted screen in the source tree drifting apart: a change to
// one needs the other regenerated.
TEST(AnsiToBin, CommittedArtConvertsToTheCommittedEndScreen) {
    fs::path dir = freshFolder();
    Outcome out = runTool("ansi_to_bin", {(sourceDir() / "assets/source/end_screen.ans").string(),
                                          (dir / "end_screen.bin").string(), "--preview",
                                          (dir / "end_screen.png").string()});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(readBytes(dir / "end_screen.bin"), readBytes(sourceDir() / "assets/data/end_screen.bin"));
    std::vector<unsigned char> preview = readBytes(dir / "end_screen.png");
    // The signature takes 8 bytes and the header chunk's length and type 8 more, so width and
    // height are bytes 16 to 23, high byte first: 720 is 00 00 02 D0.
    ASSERT_GT(preview.size(), size_t{24});
    EXPECT_EQ(std::string(preview.begin() + 1, preview.begin() + 4), "PNG");
    // 720x400: 80 cells of 9 pixels by 25 rows of 16.
    EXPECT_EQ(preview[16] << 24 | preview[17] << 16 | preview[18] << 8 | preview[19], 720);
    EXPECT_EQ(preview[20] << 24 | preview[21] << 16 | preview[22] << 8 | preview[23], 400);
}

}  // namespace
