// SPDX-License-Identifier: MIT
// The end screen as the loader prints it into a real terminal (a
// pseudo-terminal of a chosen width) and elsewhere: colour only on a terminal
// that wants it, plain text for NO_COLOR and TERM=dumb, rows cut to a narrow
// terminal with a note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/frontend/loader_process.h"

namespace {

using namespace loader_process;

// Display columns of the widest line: UTF-8 code points outside escapes.
size_t widestLine(const std::string& text) {
    size_t widest = 0, column = 0;
    bool escape = false;
    for (unsigned char c : text) {
        if (escape) {
            escape = !(c >= '@' && c <= '~' && c != '[');
            continue;
        }
        if (c == 0x1b) escape = true;
        else if (c == '\n') column = 0;
        else if (c != '\r' && (c & 0xC0) != 0x80) widest = std::max(widest, ++column);
    }
    return widest;
}

TEST(Terminal, TheEndScreenFollowsTheTerminalsConventions) {
    struct Case {
        std::vector<std::string> environment;
        int columns;
        bool colour;
        size_t width;
    };
    const std::vector<Case> cases = {
        {{"TERM=xterm"}, 100, true, 80},
        {{"TERM=xterm", "NO_COLOR="}, 100, true, 80},  // set but empty: no request
        {{"TERM=xterm", "NO_COLOR=1"}, 100, false, 80},
        {{"TERM=dumb"}, 100, false, 80},
        {{"TERM=xterm"}, 60, true, 60},
    };
    std::string dir = makeFolder("loader_terminal");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.back() + " in " + std::to_string(c.columns) + " columns");
        Child loader(dir, {"--headless", "--keys", "esc@1", "--max-time", "16", "--sound", "none"}, c.environment, true,
                     c.columns);
        Outcome r = loader.wait();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("\x1b[") != std::string::npos, c.colour);
        EXPECT_EQ(widestLine(r.out), c.width);
        EXPECT_GE(std::count(r.out.begin(), r.out.end(), '\n'), 23);
        EXPECT_EQ(r.err.find("rows were cut") != std::string::npos, c.columns < 80) << r.err;
    }
    removeFolder(dir);
}

}  // namespace
