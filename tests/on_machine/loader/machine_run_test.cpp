// SPDX-License-Identifier: MIT
// Whole runs of the program on the virtual PC, one per video card.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "program/assets/assets.h"
#include "host/frontend/session.h"
#include "machine/bios_data_area.h"
#include "machine/keyboard/keyboard.h"
#include "machine/vga/vga.h"
#include "tests/support/run_bound.h"

namespace {

// Runs the whole program in a frontend session and judges it afterwards by its result, by a trace
// of what the machine did, and by the machine's state, which stays readable after the run. The
// table supplies one case per card setup to the parameterised test; a separate test covers plain
// VGA, where the program must give up with a message. Both attach a temporary file as trace before
// the run and detach it before reading it back and counting substrings.
struct CardRun {
    const char* name;
    machine::VideoCard card;
    bool vesaBios;
    const char* modeSet;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const CardRun& c, std::ostream* os) { *os << c.name; }

// Trident is listed twice: with a VESA BIOS present the VESA mode set is expected, not the card's
// own.
const CardRun cardRuns[] = {
    {"paradise", machine::VideoCard::paradise, false, "int10 ax=005f bx=0000"},
    {"trident", machine::VideoCard::trident, false, "int10 ax=005d bx=0000"},
    {"et3000", machine::VideoCard::et3000, false, "int10 ax=002e bx=0000"},
    {"et4000", machine::VideoCard::et4000, false, "int10 ax=002e bx=0000"},
    {"vesa", machine::VideoCard::vesa, false, "int10 ax=4f02 bx=0101"},
    {"tridentWithVesaBios", machine::VideoCard::trident, true, "int10 ax=4f02 bx=0101"},
};

// The rewind is needed because the file position stands at the end after writing; it also makes
// the switch from writing to reading valid.
std::string readAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    return text;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class WholeRun : public ::testing::TestWithParam<CardRun> {};

TEST_P(WholeRun, ReachesGraphicsAndEndsOnTheEndScreenWithEscapeQueued) {
    machine::MachineConfig config;
    config.video.card = GetParam().card;
    config.video.vesaBios = GetParam().vesaBios;
    frontend::Session session(config);
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    session.machine().trace().attach(trace);
    const machine::Nanoseconds escape = 6 * machine::nsPerSecond;
    session.machine().keyboard().schedule(
        {{escape, machine::keyEscape, true}, {escape + 100 * machine::nsPerMillisecond, machine::keyEscape, false}});
    session.stopAt(escape + testbound::afterEscape);

    const frontend::SessionResult result = session.run();
    // The session outlives the file, so the trace is detached before the file is closed.
    session.machine().trace().attach(nullptr);
    const std::string log = readAll(trace);
    std::fclose(trace);

    ASSERT_EQ(result.end, frontend::SessionResult::End::exited) << result.fault;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(occurrences(log, GetParam().modeSet), 1u);
    EXPECT_EQ(occurrences(log, "int10 ax=0003"), 2u);
    EXPECT_EQ(occurrences(log, "int10 ax=1012 bx=0000 cx=0100"), 1u);
    EXPECT_EQ(session.machine().vga().currentMode(), 0x03);

    // Rows 0 to 22 of the end screen on screen rows 2 to 24.
    uint8_t cells[4000];
    session.machine().vga().peekTextScreen(cells);
    // A row is 80 cells of two bytes, 160 in all, so this compares 3680 bytes starting at byte 320
    // of the screen.
    EXPECT_TRUE(std::equal(assets::textScreen.cells, assets::textScreen.cells + 23 * 160, cells + 2 * 160));

    // The Escape that ended the show is still in the BIOS queue.
    machine::Memory& memory = session.machine().memory();
    // The queue pointers are 16-bit words stored low byte first.
    const uint16_t head = static_cast<uint16_t>(memory.read8(machine::bda::keyboardHead) |
                                                (memory.read8(machine::bda::keyboardHead + 1) << 8));
    const uint16_t tail = static_cast<uint16_t>(memory.read8(machine::bda::keyboardTail) |
                                                (memory.read8(machine::bda::keyboardTail + 1) << 8));
    // Equal head and tail would mean an empty queue, and the entry read next would be stale.
    EXPECT_NE(head, tail);
    // An entry holds the character first and the scan code second, hence the extra 1.
    EXPECT_EQ(memory.read8(machine::bda::base + head + 1), 0x01);  // scan code of Escape
}

// The names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cards, WholeRun, ::testing::ValuesIn(cardRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoCardRun, PlainVgaPrintsTheMessageAndExitsWithStatusOne) {
    machine::MachineConfig config;
    config.video.card = machine::VideoCard::vga;
    frontend::Session session(config);
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    session.machine().trace().attach(trace);
    session.stopAt(testbound::withoutShow);
    const frontend::SessionResult result = session.run();
    session.machine().trace().attach(nullptr);
    const std::string log = readAll(trace);
    std::fclose(trace);

    ASSERT_EQ(result.end, frontend::SessionResult::End::exited) << result.fault;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput,
              " It appears that you do not have a TSENG, TRIDENT, PARADISE,\n\r"
              " OR 100% VESA SUPER VGA video card, which is required for this \n\r"
              " awesome loader.  If you do and see this message, please notify\n\r"
              " Copper Surveyor <KeLP> Senior Staff, THANX!!! \n\r");
    EXPECT_EQ(occurrences(log, "vec 09"), 0u);
    // As a prefix this matches a mode set to any mode number, so the program must not set one at
    // all.
    EXPECT_EQ(occurrences(log, "int10 ax=00"), 0u);
    EXPECT_EQ(occurrences(log, "int10 ax=4f02"), 0u);
    // The spaces around each port keep it from matching inside a longer number.
    for (const char* soundPort : {" 226 ", " 22a ", " 22c ", " 22e ", " 228 ", " 229 "})
        EXPECT_EQ(occurrences(log, soundPort), 0u) << soundPort;
    EXPECT_EQ(session.machine().vga().currentMode(), 0x03);

    // DOS writes standard output to CON, the screen, through the video BIOS:
    // the message is on the text screen too, line by line after the prompt.
    auto screenRow = [&](int row) {
        std::string text;
        for (int column = 0; column < 80; ++column) {
            // Characters sit at even addresses with their attributes between them: row 1, column 0
            // is at 0xB80A0.
            uint32_t at = 0xB8000 + static_cast<uint32_t>(row * 80 + column) * 2;
            text.push_back(static_cast<char>(session.machine().memory().read8(at)));
        }
        // On a blank row the search gives npos, which wraps to 0 when 1 is added, so the result is
        // empty.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    // The second line lacks the trailing space it has in standard output, because screenRow trims
    // it.
    const std::string lines[] = {" It appears that you do not have a TSENG, TRIDENT, PARADISE,",
                                 " OR 100% VESA SUPER VGA video card, which is required for this",
                                 " awesome loader.  If you do and see this message, please notify",
                                 " Copper Surveyor <KeLP> Senior Staff, THANX!!!"};
    int first = -1;
    for (int row = 0; row < 25 && first < 0; ++row) {
        if (screenRow(row) == lines[0]) first = row;
    }
    // This fails both when the text was not found (-1) and when it is on row 0, where no prompt
    // line could stand above it.
    ASSERT_GE(first, 1) << "the message is not on the screen; row 0: " << screenRow(0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(screenRow(first + i), lines[i]);
    // Each of the four lines ends in a line feed and a carriage return, so a message starting on
    // row 1 leaves the cursor at row 5, column 0.
    EXPECT_EQ(session.machine().vga().cursor().row, first + 4);
    EXPECT_EQ(session.machine().vga().cursor().column, 0);
}

}  // namespace
