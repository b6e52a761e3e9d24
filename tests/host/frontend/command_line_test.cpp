// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/frontend/command_line.h"
#include "machine/keyboard/key_names.h"

namespace {

using frontend::CommandLine;
using frontend::Options;

// Feeds argument lists to the parser and checks how they end: options to run with, an error text,
// or a request for help or the version. Two tables carry most of the work: one pairs arguments
// with a condition on the resulting options, the other pairs them with pieces of text the error
// has to contain. The remaining tests hold the help text against the parser, the list of key names
// and a width of 80 columns, so that the help and the code behind it do not drift apart.
CommandLine parse(std::vector<std::string> args) { return frontend::parseCommandLine(args); }

TEST(CommandLine, DefaultsDescribeTheStandardMachine) {
    CommandLine c = parse({});
    // Stops the test here when parsing failed, because the defaults below would tell nothing then,
    // and shows the parser's message.
    ASSERT_EQ(c.action, CommandLine::Action::run) << c.error;
    const machine::MachineConfig& m = c.options.machine;
    EXPECT_EQ(m.video.card, machine::VideoCard::et4000);
    EXPECT_EQ(m.video.memoryBytes, 1024u * 1024u);
    EXPECT_FALSE(m.video.vesaBios);
    EXPECT_EQ(m.video.vesaGranularityKb, 64);
    // Compares addresses: the machine has to point to the very object the profile function refers
    // to, not to a copy with equal values.
    EXPECT_EQ(m.cpu, &machine::cpuProfile486());
    EXPECT_TRUE(m.sound.present);
    EXPECT_EQ(m.sound.basePort, 0x220);
    EXPECT_TRUE(m.sound.dsp && m.sound.opl);
    EXPECT_FALSE(m.sound.dspWrongIdentification);
    EXPECT_FALSE(c.options.headless);
    EXPECT_FALSE(c.options.keysGiven);
    EXPECT_TRUE(c.options.endScreen);
    // The window: as large as the desktop takes in whole multiples, sharp.
    EXPECT_EQ(c.options.windowScale, 0);
    EXPECT_FALSE(c.options.fullscreen);
    EXPECT_EQ(c.options.scaling, frontend::Scaling::integer);
}

// One accepted command line: holds receives the parsed options and checks just the fields this
// case is about, and what names the case when it fails.
struct Good {
    std::vector<std::string> args;
    std::function<bool(const Options&)> holds;
    const char* what;
};

TEST(CommandLine, GoodOptionsSetTheirFields) {
    // Each entry is parsed on its own, so what one sets is not expected in the next. Ports are
    // read as hex with or without the prefix: 240 means 0x240, which is 576, and not decimal 240.
    // The longest time, 1000000000 seconds, is 10^18 nanoseconds and fits in 64 bits.
    const Good cases[] = {
        {{"--video", "paradise"},
         [](const Options& o) { return o.machine.video.card == machine::VideoCard::paradise; },
         "paradise"},
        {{"--video=trident"},
         [](const Options& o) { return o.machine.video.card == machine::VideoCard::trident; },
         "inline value"},
        {{"--video", "vesa"}, [](const Options& o) { return o.machine.video.vesaBios; }, "a VESA card has a VESA BIOS"},
        {{"--video", "et3000", "--vesa-bios"},
         [](const Options& o) {
             return o.machine.video.card == machine::VideoCard::et3000 && o.machine.video.vesaBios;
         },
         "vesa bios on top"},
        {{"--video-memory", "256k"},
         [](const Options& o) { return o.machine.video.memoryBytes == 256 * 1024; },
         "256k"},
        {{"--video-memory", "512k"},
         [](const Options& o) { return o.machine.video.memoryBytes == 512 * 1024; },
         "512k"},
        {{"--cpu", "386"}, [](const Options& o) { return o.machine.cpu == &machine::cpuProfile386(); }, "386"},
        {{"--cpu", "pentium"},
         [](const Options& o) { return o.machine.cpu == &machine::cpuProfilePentium(); },
         "pentium"},
        {{"--sound", "none"}, [](const Options& o) { return !o.machine.sound.present; }, "no card"},
        {{"--sb-port", "0x210"}, [](const Options& o) { return o.machine.sound.basePort == 0x210; }, "lowest port"},
        {{"--sb-port", "0x260"}, [](const Options& o) { return o.machine.sound.basePort == 0x260; }, "highest port"},
        {{"--sb-port", "240"}, [](const Options& o) { return o.machine.sound.basePort == 0x240; }, "hex without 0x"},
        {{"--sb-dsp", "off", "--sb-opl", "on"},
         [](const Options& o) { return !o.machine.sound.dsp && o.machine.sound.opl; },
         "dsp off"},
        {{"--sb-opl", "off"}, [](const Options& o) { return !o.machine.sound.opl; }, "opl off"},
        {{"--sb-dsp-id", "wrong"}, [](const Options& o) { return o.machine.sound.dspWrongIdentification; }, "wrong id"},
        {{"--headless", "--no-end-screen"}, [](const Options& o) { return o.headless && !o.endScreen; }, "flags"},
        {{"--screenshot", "a.png@3.5", "--screenshot", "b@x.png@0"},
         [](const Options& o) {
             return o.screenshots.size() == 2 && o.screenshots[0].path == "a.png" &&
                    o.screenshots[0].time == 3'500'000'000ULL && o.screenshots[1].path == "b@x.png" &&
                    o.screenshots[1].time == 0;
         },
         "repeatable, last @ splits"},
        {{"--frames", "d", "--record", "v.mp4", "--wav", "s.wav", "--trace", "t.txt"},
         [](const Options& o) {
             return o.framesDirectory == "d" && o.recordPath == "v.mp4" && o.wavPath == "s.wav" &&
                    o.tracePath == "t.txt";
         },
         "paths"},
        {{"--max-time", "2.5"}, [](const Options& o) { return o.maxTime == 2'500'000'000ULL; }, "max time"},
        {{"--keys", "esc@3"}, [](const Options& o) { return o.keysGiven && o.keys.size() == 2; }, "keys"},
        {{"--max-time", "1000000000"},
         [](const Options& o) { return o.maxTime == 1'000'000'000ULL * machine::nsPerSecond; },
         "longest max time"},
        {{"--screenshot", "a.png@.5"},
         [](const Options& o) { return o.screenshots.size() == 1 && o.screenshots[0].time == 500'000'000ULL; },
         "leading point"},
        {{"--sb-port", "0x0250"}, [](const Options& o) { return o.machine.sound.basePort == 0x250; }, "leading zero"},
        {{"--scale", "3", "--fullscreen"},
         [](const Options& o) { return o.windowScale == 3 && o.fullscreen; },
         "window"},
        {{"--scaling=fill"}, [](const Options& o) { return o.scaling == frontend::Scaling::fill; }, "fill"},
        {{"--scaling", "smooth"}, [](const Options& o) { return o.scaling == frontend::Scaling::smooth; }, "smooth"},
        // The last --video names the whole card, its VESA BIOS with it.
        {{"--video", "vesa", "--video", "vga"},
         [](const Options& o) { return o.machine.video.card == machine::VideoCard::vga && !o.machine.video.vesaBios; },
         "last video wins"},
        {{"--vesa-bios", "--video", "vesa", "--video", "paradise"},
         [](const Options& o) {
             // The BIOS asked for by --vesa-bios outlives the change of card. The one that comes
             // with --video vesa alone does not, as the case before this shows, so the two wishes
             // have to be told apart until the end of the line.
             return o.machine.video.card == machine::VideoCard::paradise && o.machine.video.vesaBios;
         },
         "vesa bios stays"},
        {{"--video", "vesa", "--vesa-granularity", "4"},
         [](const Options& o) { return o.machine.video.vesaGranularityKb == 4; },
         "finest granularity"},
        {{"--vesa-granularity=32", "--video", "paradise", "--vesa-bios"},
         [](const Options& o) { return o.machine.video.vesaGranularityKb == 32; },
         "paradise moves in 4 KB steps"},
        {{"--video", "vga", "--vesa-bios", "--vesa-granularity", "16"},
         [](const Options& o) { return o.machine.video.vesaGranularityKb == 16; },
         "a VGA's VESA BIOS keeps its own window latch"},
        {{"--video", "et4000", "--vesa-bios", "--vesa-granularity", "64"},
         [](const Options& o) { return o.machine.video.vesaGranularityKb == 64; },
         "64 on any card"},
        {{"--max-time", "0.000000001"}, [](const Options& o) { return o.maxTime == 1; }, "one nanosecond"},
        {{"--hold", "0"}, [](const Options& o) { return o.hold == 0; }, "no hold"},
        {{},
         [](const Options& o) { return o.hold == 3 * machine::nsPerSecond && o.endScreenAnsiPath.empty(); },
         "hold default"},
        {{"--ansi", "end.ans"}, [](const Options& o) { return o.endScreenAnsiPath == "end.ans"; }, "ansi"},
        {{"--wav=./--headless"},
         [](const Options& o) { return o.wavPath == "./--headless"; },
         "option-like name spelled out"},
    };
    for (const Good& g : cases) {
        CommandLine c = parse(g.args);
        // An ASSERT ends the loop at the first line that does not parse, while a wrong field below
        // only marks its own case and lets the others run.
        ASSERT_EQ(c.action, CommandLine::Action::run) << g.what << ": " << c.error;
        EXPECT_TRUE(g.holds(c.options)) << g.what;
    }
}

// One refused command line. Only pieces of the message are listed, so its wording can change as
// long as they stay in it.
struct Bad {
    std::vector<std::string> args;
    std::vector<std::string> mentions;  // the message names the culprit and the valid choices
};

// Some cases depend on several options together. et3000 with 1m is refused in either order, so the
// pair can be judged only once both are known; likewise a granularity that suits vesa is refused
// when a later --video vga takes the BIOS away.
TEST(CommandLine, BadInputsAreErrorsThatNameTheProblem) {
    // Ports need more than the range: 0x215 and 0x225 lie between 0x210 and 0x260 and are still
    // refused. The limits on times follow from nanoseconds in 64 bits: 99999999999 seconds would
    // be about 10^20, above the 1.8 x 10^19 that fit, and 0.0000000001 seconds is a tenth of a
    // nanosecond, which cut to a whole number is 0.
    const Bad cases[] = {
        {{"--bogus"}, {"--bogus", "--help"}},
        {{"stray"}, {"stray"}},
        {{"--video", "cga"}, {"cga", "paradise, trident, et3000, et4000, vesa, vga"}},
        {{"--video"}, {"--video", "needs a value"}},
        {{"--video-memory", "2m"}, {"2m", "256k, 512k, 1m"}},
        {{"--video", "et3000", "--video-memory", "1m"}, {"et3000", "512k"}},
        {{"--video-memory", "1m", "--video", "et3000"}, {"et3000", "512k"}},
        {{"--video", "vesa", "--vesa-granularity", "2"}, {"\"2\"", "4, 8, 16, 32, 64"}},
        {{"--video", "vesa", "--vesa-granularity", "64k"}, {"64k", "4, 8, 16, 32, 64"}},
        {{"--vesa-granularity", "32"}, {"--vesa-granularity", "needs a VESA BIOS", "--vesa-bios"}},
        {{"--video", "vesa", "--vesa-granularity", "32", "--video", "vga"}, {"needs a VESA BIOS"}},
        {{"--video", "et4000", "--vesa-bios", "--vesa-granularity", "32"}, {"et4000", "64 KB steps", "--video vesa"}},
        {{"--video", "trident", "--vesa-bios", "--vesa-granularity", "4"}, {"trident", "64 KB steps"}},
        {{"--cpu", "286"}, {"286", "386, 486, pentium"}},
        {{"--sound", "adlib"}, {"adlib", "sb, none"}},
        {{"--sb-port", "0x200"}, {"0x200", "0x210", "0x260"}},
        {{"--sb-port", "0x270"}, {"0x270"}},
        {{"--sb-port", "0x225"}, {"0x225"}},
        {{"--sb-port", "0x22g"}, {"0x22g"}},
        {{"--sb-dsp", "yes"}, {"yes", "on, off"}},
        {{"--sb-opl", ""}, {"--sb-opl", "on, off"}},
        {{"--sb-dsp-id", "odd"}, {"odd", "wrong"}},
        {{"--headless=yes"}, {"--headless", "no value"}},
        {{"--screenshot", "shot.png"}, {"shot.png", "FILE.png@SECONDS"}},
        {{"--screenshot", "shot.png@-1"}, {"-1", "seconds"}},
        {{"--screenshot", "shot.png@soon"}, {"soon"}},
        {{"--max-time", "0"}, {"--max-time"}},
        {{"--max-time", "nan"}, {"nan"}},
        {{"--wav"}, {"--wav"}},
        {{"--keys", "esc"}, {"--keys", "@TIME"}},
        {{"--keys", "nokey@1"}, {"nokey", "esc"}},
        {{"--sb-port", "0x215"}, {"0x215", "0x210", "0x260"}},
        {{"--sb-port", "-0x220"}, {"-0x220", "0x210"}},
        {{"--max-time", "-1"}, {"-1", "seconds"}},
        {{"--max-time", "inf"}, {"inf", "1000000000"}},
        // Beyond the virtual clock's range: refused, not wrapped around.
        {{"--max-time", "99999999999999999999"}, {"99999999999999999999", "1000000000"}},
        {{"--screenshot", "a.png@99999999999"}, {"99999999999", "1000000000"}},
        {{"--max-time="}, {"--max-time", "seconds"}},
        {{"--keys", "esc@"}, {"--keys", "esc@", "seconds"}},
        {{"--scale", "0"}, {"\"0\"", "--scale", "1 to 8"}},
        {{"--scale", "1.5"}, {"1.5", "whole number"}},
        {{"--scale", "12"}, {"12", "1 to 8"}},
        {{"--scaling", "nearest"}, {"nearest", "integer, fill, smooth"}},
        {{"--fullscreen=yes"}, {"--fullscreen", "no value"}},
        {{"--keys", "@3"}, {"@3", "no key before @", "esc"}},
        {{"--keys", "esc:hold=x@1"}, {"hold=x", "hold=SECONDS"}},
        {{"--keys", "foo@1"}, {"foo", "valid keys", "lshift"}},
        {{"--keys", "esc@1,,"}, {"empty item", "KEY[+KEY...][:hold=SECONDS]@TIME"}},
        {{"--"}, {"\"--\"", "--help"}},
        {{"-x"}, {"-x"}},
        // Less than the clock's nanosecond would be no limit at all.
        {{"--max-time", "0.0000000001"}, {"0.0000000001", "0.000000001"}},
        // A path option followed by another option lost its value.
        {{"--wav", "--headless"}, {"--wav", "\"--headless\" looks like an option"}},
        {{"--trace", "-x"}, {"--trace", "\"-x\""}},
        {{"--screenshot", "--frames"}, {"--screenshot", "looks like an option"}},
        // Hex digits only, however strtoul would read them.
        {{"--sb-port", "220 "}, {"\"220 \"", "0x210"}},
        {{"--sb-port", " 220"}, {"\" 220\"", "0x210"}},
        {{"--sb-port", "+220"}, {"\"+220\"", "0x210"}},
        {{"--hold", "-1"}, {"--hold", "seconds"}},
        // --ramp takes two colours, not a file name, and says so.
        {{"--ramp="}, {"--ramp", "FROM:TO"}},
        {{"--ramp", "blue"}, {"\"blue\"", "000c30:90ffff"}},
    };
    for (const Bad& b : cases) {
        CommandLine c = parse(b.args);
        // Only the first argument labels a failure. The check for an empty list guards args[0],
        // which must not be read when there is none.
        std::string shown = b.args.empty() ? "" : b.args[0];
        ASSERT_EQ(c.action, CommandLine::Action::error) << shown;
        // Each piece has to be found, in whatever order the message has them.
        for (const std::string& m : b.mentions)
            EXPECT_NE(c.error.find(m), std::string::npos) << shown << ": " << c.error;
    }
}

TEST(CommandLine, HelpAndVersionWinOverTheRest) {
    EXPECT_EQ(parse({"--video", "vga", "--help"}).action, CommandLine::Action::help);
    // --bogus alone is an error, so asking for the version has to win over problems elsewhere on
    // the line.
    EXPECT_EQ(parse({"--version", "--bogus"}).action, CommandLine::Action::version);
    // The help documents every exit status.
    std::string help = frontend::helpText();
    // The spaces around the digit tie it to a row of the list, so a digit inside a number or a
    // word does not count: 2 is looked for as two spaces, 2 and one space.
    for (const char* s : {"0 ", "1 ", "2 ", "3 ", "4 ", "5 "})
        EXPECT_NE(help.find(std::string("  ") + s), std::string::npos) << s;
}

TEST(CommandLine, HelpNamesEveryOptionTheParserTakes) {
    std::string help = frontend::helpText();
    // The space after --video and --sb-dsp keeps --video-memory and --sb-dsp-id from passing for
    // them in the search.
    const char* options[] = {"--video ",  "--video-memory", "--vesa-bios",     "--cpu",       "--sound",
                             "--sb-port", "--sb-dsp ",      "--sb-opl",        "--sb-dsp-id", "--headless",
                             "--keys",    "--max-time",     "--screenshot",    "--frames",    "--record",
                             "--wav",     "--trace",        "--no-end-screen", "--help",      "--version",
                             "--hold",    "--ansi",          "--vesa-granularity"};
    // The name is cut at its first space before it is parsed. Where there is none, find gives npos
    // and substr takes the whole string.
    for (const char* o : options) {
        EXPECT_NE(help.find(o), std::string::npos) << o;
        // Each one is an option the parser knows: a bad value or a missing one, never "unknown option".
        CommandLine c = parse({std::string(o).substr(0, std::string(o).find(' '))});
        // An option that is complete by itself, such as --headless, need give no error at all and
        // passes too.
        EXPECT_EQ(c.error.find("unknown option"), std::string::npos) << o << ": " << c.error;
    }
}

TEST(CommandLine, HelpFitsEightyColumnsAndNamesTheWindowsControlsAndEveryKey) {
    std::string help = frontend::helpText();
    size_t start = 0, number = 1;
    // The difference leaves out the line break, so 80 characters of text are allowed. Bytes are
    // counted, and text after the last line break is not measured.
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1, ++number) {
        EXPECT_LE(end - start, 80u) << "line " << number << ": " << help.substr(start, end - start);
    }
    for (const char* control : {"F11", "Alt+Enter", "any key", "Escape"})
        EXPECT_NE(help.find(control), std::string::npos) << control;
    std::string names = machine::keyNames();
    // Walks the names, which are separated by a comma and a space. With "esc, f1" the first comma
    // is at 3, which gives esc and goes on at 5; no comma follows, so the name runs to the end at
    // 7, and 9 ends the loop.
    for (size_t at = 0, comma; at < names.size(); at = comma + 2) {
        comma = names.find(", ", at);
        if (comma == std::string::npos) comma = names.size();
        std::string name = names.substr(at, comma - at);
        // The space before and the comma or line break after make this a search for the whole
        // name: f10 in the help does not count for f1. The line break covers a name that ends its
        // line without a comma.
        EXPECT_TRUE(help.find(" " + name + ",") != std::string::npos ||
                    help.find(" " + name + "\n") != std::string::npos)
            << name;
    }
}

}  // namespace
