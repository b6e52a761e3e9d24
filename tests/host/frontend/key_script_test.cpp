// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frontend/key_script.h"

namespace {

using frontend::KeyScript;
using frontend::ScriptedKey;
using machine::Nanoseconds;

// Checks the key script parser through tables of script texts. Good scripts must give an exact
// list of timed presses and releases; bad ones must give an error with a telling fragment and no
// keys. Times are compared in nanoseconds, with tap length and chord stagger taken from the
// parser's own constants, so changing those does not break the tables. The number parser for
// seconds is also tested directly.
constexpr Nanoseconds ms = machine::nsPerMillisecond;
constexpr machine::KeyCode keyA = 0x1E;
constexpr machine::KeyCode keyDown = machine::extendedKey | 0x50;

KeyScript parse(const std::string& text) { return frontend::parseKeyScript(text); }

// Order counts and times have no tolerance: "esc:hold=1.2@5" has to release at exactly 6200 ms, so
// a rounding error of one nanosecond in the parser fails the test.
bool same(const std::vector<ScriptedKey>& got, const std::vector<ScriptedKey>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].time != want[i].time || got[i].key != want[i].key || got[i].press != want[i].press) return false;
    }
    return true;
}

// Used for failure messages. The division drops fractions of a millisecond, so two lists that
// differ by less can print alike.
std::string show(const std::vector<ScriptedKey>& keys) {
    std::string s;
    for (const ScriptedKey& k : keys) {
        s += std::to_string(k.time / ms) + "ms " + std::to_string(k.key) + (k.press ? " down, " : " up, ");
    }
    return s;
}

TEST(KeyScript, ItemsBecomeTimedPressesAndReleases) {
    struct Case {
        const char* script;
        std::vector<ScriptedKey> want;
    };
    // In a two-key chord at 0 the second key goes down at gap and comes up at gap + tap; the first
    // follows one more stagger later, at 2 * gap + tap.
    const Nanoseconds tap = frontend::tapLengthNs, gap = frontend::chordStaggerNs;
    const Case cases[] = {
        {"esc@3.5", {{3500 * ms, machine::keyEscape, true}, {3500 * ms + tap, machine::keyEscape, false}}},
        {"a@0", {{0, keyA, true}, {tap, keyA, false}}},
        // A chord goes down in order and comes up in reverse.
        {"lshift+down@0",
         {{0, machine::keyLeftShift, true},
          {gap, keyDown, true},
          {gap + tap, keyDown, false},
          {2 * gap + tap, machine::keyLeftShift, false}}},
        {"esc:hold=1.2@5", {{5000 * ms, machine::keyEscape, true}, {6200 * ms, machine::keyEscape, false}}},
        // Items need not be in time order; the result is.
        {"a@2,esc@1",
         {{1000 * ms, machine::keyEscape, true},
          {1000 * ms + tap, machine::keyEscape, false},
          {2000 * ms, keyA, true},
          {2000 * ms + tap, keyA, false}}},
        // Overlapping items interleave by time.
        {"a:hold=1@0,esc@0.5",
         {{0, keyA, true},
          {500 * ms, machine::keyEscape, true},
          {500 * ms + tap, machine::keyEscape, false},
          {1000 * ms, keyA, false}}},
    };
    for (const Case& c : cases) {
        KeyScript s = parse(c.script);
        // A script that fails to parse ends the test here, showing the parser's own message
        // instead of a confusing key mismatch.
        ASSERT_TRUE(s.error.empty()) << c.script << ": " << s.error;
        EXPECT_TRUE(same(s.keys, c.want)) << c.script << " gave " << show(s.keys);
    }
}

TEST(KeyScript, MalformedScriptsSayWhatIsWrong) {
    struct Case {
        const char* script;
        // A fragment the error has to contain, often the user's own faulty text, so the wording
        // around it can change freely.
        const char* mentions;
    };
    const Case cases[] = {
        {"", "empty"},
        {"esc", "@TIME"},
        {"esc@", "time"},
        {"esc@-1", "-1"},
        {"esc@soon", "soon"},
        {"esc@1e3", "1e3"},
        {"esc@inf", "inf"},
        {"@1", "unknown key"},
        {"esc+@1", "unknown key"},
        {"escape-key@1", "escape-key"},
        {"esc:hold=@1", "hold="},
        {"esc:hold=0@1", "hold=0"},
        {"esc:hold=-2@1", "hold=-2"},
        {"esc:keep=2@1", "keep=2"},
        {"esc@1,", "@TIME"},
        {"esc@1,,a@2", "@TIME"},
        {"esc@1,,", "empty item"},
        {"@3", "no key before @"},
        {"esc+@1", "beside a +"},
        {"esc:hold=x@1", "hold=x"},
        {"foo@1", "foo"},
        // Beyond the virtual clock's range: refused, not wrapped around.
        {"esc@99999999999", "1000000000"},
        {"esc:hold=2000000000@1", "1000000000"},
    };
    for (const Case& c : cases) {
        KeyScript s = parse(c.script);
        EXPECT_FALSE(s.error.empty()) << c.script;
        // A script is taken whole or not at all: in "esc@1,,a@2" the good items around the empty
        // one must not survive.
        EXPECT_TRUE(s.keys.empty()) << c.script;
        EXPECT_NE(s.error.find(c.mentions), std::string::npos) << c.script << ": " << s.error;
    }
}

TEST(KeyScript, SecondsArePlainDecimalsWithinTheClock) {
    struct Case {
        const char* text;
        bool good;
        // Not read when good is false; the zeros in those rows are filler.
        double seconds;
    };
    // One digit on either side of the point is enough, so ".5" and "12." pass while "." fails. The
    // upper limit itself is accepted, and one second more is refused.
    const Case cases[] = {{"3", true, 3},    {"0.5", true, 0.5},        {".5", true, 0.5},        {"12.", true, 12},
                          {"0", true, 0},    {"1000000000", true, 1e9}, {"1000000001", false, 0}, {".", false, 0},
                          {"", false, 0},    {"+1", false, 0},          {"1e3", false, 0},        {"0x10", false, 0},
                          {"nan", false, 0}, {"1.2.3", false, 0}};
    for (const Case& c : cases) {
        // No row expects -1, so a parser that reports success without storing a value is caught.
        double seconds = -1;
        EXPECT_EQ(frontend::parseSeconds(c.text, seconds), c.good) << c.text;
        if (c.good) { EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text; }
    }
}

TEST(KeyScript, AnUnknownKeyListsTheValidNames) {
    KeyScript s = parse("foo@1");
    for (const char* name : {"esc", "lshift", "down", "a"}) {
        EXPECT_NE(s.error.find(name), std::string::npos) << s.error;
    }
}

}  // namespace
