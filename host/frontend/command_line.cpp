// SPDX-License-Identifier: MIT
#include "host/frontend/command_line.h"

#include <cstdlib>

#include "host/assetkit/asset_options.h"
#include "host/frontend/key_script.h"
#include "host/frontend/video_recorder.h"
#include "host/options/option_table.h"
#include "machine/keyboard/key_names.h"

namespace frontend {
namespace {

using options::Group;
using options::Option;
using options::Takes;

using Apply = std::function<std::string(const std::string&)>;

// Turns the argument list into a CommandLine, and the same table of options into the help text.
// optionTable() pairs an option with a function that checks its value and stores it, returning an
// empty string on success and otherwise a message, usually made by badValue(). parseCommandLine()
// runs the table over the arguments, then tests the combinations that involve more than one
// option, when their order no longer matters. The functions in the table hold references to the
// CommandLine and the Extra passed in, so both must outlive it.
std::string badValue(const std::string& value, const std::string& name, const std::string& expected) {
    return "bad value \"" + value + "\" for " + name + "; " + expected;
}

// The returned function ignores its argument, since these options take no value. It can only
// switch `target` on, so giving the option twice changes nothing.
Apply flag(bool& target) {
    return [&target](const std::string&) {
        target = true;
        return std::string();
    };
}

// `name` is kept as a bare pointer and `target` as a reference, so both must outlive the returned
// function; the callers pass string literals and fields of the options. A bad value leaves
// `target` as it was.
Apply onOff(const char* name, bool& target) {
    return [name, &target](const std::string& v) {
        if (v == "on") target = true;
        else if (v == "off") target = false;
        else return badValue(v, name, "valid choices: on, off");
        return std::string();
    };
}

// One of a few words, each setting `target` to its value.
template <typename T>
Apply choice(const char* name, T& target, std::vector<std::pair<std::string, T>> words) {
    // The word list is moved into the function, which then owns it, while `target` stays a
    // reference. Words must match exactly, case included.
    return [name, &target, words = std::move(words)](const std::string& v) {
        std::string valid;
        for (const auto& [word, value] : words) {
            if (v == word) {
                target = value;
                return std::string();
            }
            // The list of valid words grows while the search goes on, so it is complete exactly
            // when no word matched: "sb, none" for --sound.
            valid += (valid.empty() ? "" : ", ") + word;
        }
        return badValue(v, name, "valid choices: " + valid);
    };
}

bool secondsIn(const std::string& text, double& out) { return parseSeconds(text, out); }
// Shared by --screenshot, --max-time and --hold; --max-time adds a stricter lower bound of its
// own.
const char* secondsRange = "expected a number of seconds from 0 to 1000000000";

using options::into;

// What the parse collects besides Options itself.
struct Extra {
    bool vesaBios = false;  // --vesa-bios, whatever --video says
    // Needed because memoryBytes alone cannot tell a typed 1m from the default 1m, and only a
    // typed one is an error on an et3000.
    bool videoMemoryGiven = false;
    // Likewise for the default of 64: only a granularity the user asked for is held against the
    // card and its BIOS.
    bool vesaGranularityGiven = false;
};

// The loader's options, writing into `line`. Declared once: the parser and
// --help are both made from this table.
std::vector<Group> optionTable(CommandLine& line, Extra& extra) {
    // `o` and `m` name objects inside `line`. The functions below capture them by reference and so
    // refer to those objects, which keeps them usable after this function has returned, as long as
    // `line` lives.
    Options& o = line.options;
    machine::MachineConfig& m = o.machine;
    // `a` is captured by value, as the parameter is gone by the time the inner function runs;
    // `line` is captured by reference so that the action reaches the caller's object.
    auto action = [&line](CommandLine::Action a) {
        return [&line, a](const std::string&) {
            line.action = a;
            return std::string();
        };
    };
    Group machineGroup{
        "The machine:",
        {
            {"--video", "CARD", Takes::value, "the video card (default et4000):\n" + std::string(machine::videoCardNames()),
             [&m](const std::string& v) {
                 // Only the card is set here. What depends on it, the VESA BIOS and the limits on
                 // memory and granularity, waits for parseCommandLine(), because a later --video
                 // may still name another card.
                 if (machine::videoCardByName(v.c_str(), m.video.card)) return std::string();
                 return badValue(v, "--video", "valid choices: " + std::string(machine::videoCardNames()));
             }},
            {"--video-memory", "SIZE", Takes::value,
             "display memory: 256k, 512k, 1m (default 1m; an et3000 has 512k at most)",
             [&m, &extra](const std::string& v) {
                 if (v == "256k") m.video.memoryBytes = 256 * 1024;
                 else if (v == "512k") m.video.memoryBytes = 512 * 1024;
                 else if (v == "1m") m.video.memoryBytes = 1024 * 1024;
                 else return badValue(v, "--video-memory", "valid choices: 256k, 512k, 1m");
                 extra.videoMemoryGiven = true;
                 return std::string();
             }},
            {"--vesa-bios", "", Takes::nothing, "a VESA BIOS on top of the card's own", flag(extra.vesaBios)},
            {"--vesa-granularity", "KB", Takes::value,
             "the VESA BIOS's window granularity: 4, 8, 16, 32, 64 (default 64); below 64 only on a card "
             "that moves its window in such steps: vesa, vga (with --vesa-bios), paradise (4 KB steps)",
             [&m, &extra](const std::string& v) {
                 // Comparing with the number's own text admits one spelling of each: "8" is taken,
                 // "08", "+8" and "8k" are not.
                 for (uint16_t kb : {4, 8, 16, 32, 64}) {
                     if (v == std::to_string(kb)) {
                         m.video.vesaGranularityKb = kb;
                         extra.vesaGranularityGiven = true;
                         return std::string();
                     }
                 }
                 return badValue(v, "--vesa-granularity", "valid choices: 4, 8, 16, 32, 64 (KB)");
             }},
            {"--cpu", "CPU", Takes::value, "the processor: " + std::string(machine::cpuProfileNames()) + " (default 486)",
             [&m](const std::string& v) {
                 const machine::CpuProfile* cpu = machine::cpuProfileByName(v.c_str());
                 // The pointer is tested before it is stored, so an unknown name leaves the
                 // configured processor in place.
                 if (!cpu) return badValue(v, "--cpu", "valid choices: " + std::string(machine::cpuProfileNames()));
                 m.cpu = cpu;
                 return std::string();
             }},
            {"--sound", "sb|none", Takes::value, "a Sound Blaster in the machine or none (default sb)",
             choice<bool>("--sound", m.sound.present, {{"sb", true}, {"none", false}})},
            {"--sb-port", "PORT", Takes::value, "its base port, 0x210 to 0x260 in steps of 0x10 (default 0x220)",
             [&m](const std::string& v) {
                 // The prefix is optional and the digits are hexadecimal either way: "220" and
                 // "0x220" both mean 0x220. A lone "0x" leaves no digits and is refused below.
                 std::string digits = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v;
                 // Hex digits only: strtoul alone would also take blanks and signs (" 220", "+220").
                 bool hex = !digits.empty() && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
                 unsigned long port = hex ? std::strtoul(digits.c_str(), nullptr, 16) : 0;
                 // The range and the step together leave the six ports that the message lists:
                 // 0x225 leaves a remainder of 5 and fails, 0x270 is over the top. Five digits are
                 // refused even when the value would fit, as in "00220". What passes is at most
                 // 0x260, so the cast to 16 bits loses nothing.
                 if (!hex || digits.size() > 4 || port < 0x210 || port > 0x260 || port % 0x10 != 0) {
                     return badValue(v, "--sb-port", "valid choices: 0x210, 0x220, 0x230, 0x240, 0x250, 0x260");
                 }
                 m.sound.basePort = static_cast<uint16_t>(port);
                 return std::string();
             }},
            {"--sb-dsp", "on|off", Takes::value, "whether its DSP answers (default on)", onOff("--sb-dsp", m.sound.dsp)},
            {"--sb-opl", "on|off", Takes::value, "whether its OPL2 FM chip answers (default on)",
             onOff("--sb-opl", m.sound.opl)},
            {"--sb-dsp-id", "wrong|right", Takes::value,
             "whether the DSP gives the right identification answer (default right)",
             choice<bool>("--sb-dsp-id", m.sound.dspWrongIdentification, {{"wrong", true}, {"right", false}})},
        },
        ""};
    Group runGroup{
        "The run:",
        {
            {"--headless", "", Takes::nothing, "no window and no audio device; runs as fast as it can",
             flag(o.headless)},
            {"--keys", "SCRIPT", Takes::value,
             "keys to press: KEY[+KEY...][:hold=SECONDS]@TIME,... TIME in seconds from power-on (the program "
             "starts at 0.5 s; keys typed earlier wait in the BIOS queue), e.g. esc@12, lshift+down@0, "
             "esc:hold=1.2@5. Headless without --keys presses Escape at 12 s. Times and holds are plain "
             "decimals (3, 0.5, .5) up to 1000000000. Key names:\n" +
                 std::string(machine::keyNames()),
             [&o](const std::string& v) {
                 KeyScript script = parseKeyScript(v);
                 // The script parser words its own reason, so badValue() is not used here. The
                 // options are touched only once the script is known to have no error.
                 if (!script.error.empty()) return "bad value for --keys: " + script.error;
                 o.keysGiven = true;
                 o.keys = std::move(script.keys);
                 return std::string();
             }},
            {"--scale", "N", Takes::value,
             "a window N times 640x480, N from 1 to 8 (default: the largest that fits the desktop)",
             [&o](const std::string& v) {
                 // Exactly one character from 1 to 8 is allowed, which shuts out "08", "+2" and
                 // "12" and lets the subtraction below stand in for a number parser: '3' - '0' is
                 // 3.
                 if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
                     return badValue(v, "--scale", "expected a whole number from 1 to 8 (the window is N times 640x480)");
                 }
                 o.windowScale = v[0] - '0';
                 return std::string();
             }},
            {"--fullscreen", "", Takes::nothing, "start in full screen (F11 or Alt+Enter toggles it)",
             flag(o.fullscreen)},
            {"--scaling", "MODE", Takes::value,
             "integer: the largest whole multiple of 640x480 that fits, sharp (default); fill: the whole "
             "window at 4:3, sharp; smooth: the whole window, filtered",
             [&o](const std::string& v) {
                 if (scalingByName(v, o.scaling)) return std::string();
                 return badValue(v, "--scaling", "valid choices: " + std::string(scalingNames()));
             }},
            {"--max-time", "SECONDS", Takes::value,
             "stop the run after this much virtual time (headless default 300; a window run has no limit by "
             "default)",
             [&o](const std::string& v) {
                 double t = 0;
                 // Two refusals with different messages: this one for text that secondsIn() does
                 // not accept, the next for a number that comes to no whole nanosecond, such as 0.
                 if (!secondsIn(v, t)) return badValue(v, "--max-time", secondsRange);
                 // The clock counts nanoseconds: less than one would be no limit at all.
                 if (machine::secondsToNs(t) <= 0) {
                     return badValue(v, "--max-time", "expected a number of seconds from 0.000000001 to 1000000000");
                 }
                 o.maxTime = machine::secondsToNs(t);
                 return std::string();
             }},
        },
        ""};
    // The asset options come from assetkit and write into o.assets, so they take part in parsing
    // and help like the ones declared here.
    Group assetGroup{"The program's own assets (each stays the built-in one when not given; the files are read, "
                     "checked and placed in the program image before it starts, never by the program):",
                     assetkit::assetOptions(o.assets),
                     "A file that cannot be used is refused with the reason (exit status 2). make_loader_exe "
                     "takes the same options and writes a LOADER.EXE for DOS that carries those assets."};
    // The heading is wrapped like any paragraph.
    assetGroup.heading = options::wrap(assetGroup.heading, 0);
    // pop_back() on an empty string is undefined, so this relies on the heading having text.
    assetGroup.heading.pop_back();
    Group outputGroup{
        "Output:",
        {
            {"--screenshot", "FILE.png@SECONDS", Takes::fileName,
             "the frame of the first retrace at or after SECONDS (the final screen when the run ended earlier)",
             [&o](const std::string& v) {
                 size_t at = v.rfind('@');
                 double t = 0;
                 if (at == std::string::npos || at == 0) {
                     return badValue(v, "--screenshot", "expected FILE.png@SECONDS, for example shot.png@3.5");
                 }
                 // Only the part after the @ is quoted as the bad value, since the file name is
                 // not at fault.
                 if (!secondsIn(v.substr(at + 1), t)) return badValue(v.substr(at + 1), "--screenshot", secondsRange);
                 // Appends, so each --screenshot asks for one more picture and does not replace
                 // the one before.
                 o.screenshots.push_back({v.substr(0, at), machine::secondsToNs(t)});
                 return std::string();
             }},
            {"--frames", "DIR", Takes::fileName,
             "one PNG per vertical retrace, DIR/frame_000001.png, ... (DIR must not hold frames already)",
             into(o.framesDirectory)},
            {"--record", "FILE", Takes::fileName,
             "a video with sound through ffmpeg, 640x480 at 60 frames a second; the name says the container:\n" +
                 std::string(videoFormatNames()),
             into(o.recordPath)},
            {"--wav", "FILE.wav", Takes::fileName, "the sound, 49716 Hz mono 16-bit (at most 4 GiB, 12 h)",
             into(o.wavPath)},
            {"--hold", "SECONDS", Takes::value,
             "how long the video, the WAV and the frames keep the end screen after the program ends, silent "
             "(default 3; 0: no)",
             [&o](const std::string& v) {
                 double t = 0;
                 if (!secondsIn(v, t)) return badValue(v, "--hold", secondsRange);
                 // Zero is accepted here, unlike for --max-time: it means that the end screen is
                 // not held at all.
                 o.hold = machine::secondsToNs(t);
                 return std::string();
             }},
            {"--trace", "FILE", Takes::fileName,
             "every port access, BIOS/DOS call, far call, vector write and interrupt, one per line with its "
             "time in seconds: \"0.012345 out 3ce <- 09\", \"outw\", \"int10 ax=.. bx=..\", \"call SEG:OFF "
             "ax=..\", \"vec 09 <- SEG:OFF\", \"irq 0\" ... \"iret\"; equal reads of a port as one line, \"in "
             "3da -> 00 (x15890)\", and a busy wait on a port as \"in 3da x31781: 00 x15890, 01 x15890, 09 x1 "
             "(last 09)\"",
             into(o.tracePath)},
            {"--ansi", "FILE.ans", Takes::fileName, "the end screen as an ANSI art file (CP437, SAUCE)",
             into(o.endScreenAnsiPath)},
            {"--no-end-screen", "", Takes::nothing, "do not print the end screen to standard output",
             [&o](const std::string&) {
                 o.endScreen = false;
                 return std::string();
             }},
            {"--help", "", Takes::nothing, "this text", action(CommandLine::Action::help), "-h", true},
            {"--version", "", Takes::nothing, "the loader's version", action(CommandLine::Action::version), "",
             true},
        },
        "The end screen is printed in colour on a terminal, as plain text elsewhere or with NO_COLOR set or "
        "TERM=dumb. Files are written beside their names and renamed into place when all are complete; a "
        "stopped run (status 4, e.g. Ctrl+C) completes them up to the moment it stopped. Every name is "
        "checked before the run starts; two outputs may not share a file."};
    // The groups are copied into the vector. The copied functions still refer to the same `line`
    // and `extra`, so it makes no difference which copy is called.
    return {machineGroup, runGroup, assetGroup, outputGroup};
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    Extra extra;
    // The table is a temporary that ends with this statement, so none of its references to the
    // local `line` are left when `line` is returned.
    std::string error = options::parse(optionTable(line, extra), arguments, [](const std::string& arg) {
        return "unexpected argument \"" + arg + "\"; the loader takes only options (see --help)";
    });
    // Combinations are tested only for a real run: "--help --video et3000 --video-memory 1m" still
    // ends in the help action, not in an error.
    if (error.empty() && line.action == CommandLine::Action::run) {
        // The last --video names the whole card: a VESA card has its VESA BIOS,
        // any other has one only with --vesa-bios.
        machine::VideoConfig& video = line.options.machine.video;
        // Must come before the tests below, which read video.vesaBios. It is worked out afresh
        // from the final card, so "--video vesa --video vga" leaves no VESA BIOS behind, while
        // "--vesa-bios" counts wherever it stands on the line.
        video.vesaBios = extra.vesaBios || video.card == machine::VideoCard::vesa;
        // An ET3000 addresses 512k at most; only the default of 1m is taken down to that.
        if (extra.videoMemoryGiven && video.card == machine::VideoCard::et3000 && video.memoryBytes > 512 * 1024) {
            // A typed 1m is 1048576 bytes, above the limit of 524288; 512k is equal to it and
            // passes.
            error = "an et3000 has at most 512k of display memory; valid choices with it: 256k, 512k";
        } else if (extra.vesaGranularityGiven && !video.vesaBios) {
            // Tested before the step size, so that a machine without a VESA BIOS gets this reason
            // and not one about how its card moves the window.
            error = "--vesa-granularity needs a VESA BIOS in the machine: --video vesa, or --vesa-bios";
        } else if (extra.vesaGranularityGiven && machine::vesaGranularityKb(video) != video.vesaGranularityKb) {
            // The machine's own answer for this card is compared with what was asked. A difference
            // means the asked value could not be had, and the message gives the card's finest step
            // instead of quietly using another value.
            error = "--vesa-granularity " + std::to_string(video.vesaGranularityKb) + ": the " +
                    machine::videoCardName(video.card) + " moves its window in " +
                    std::to_string(machine::finestWindowStepKb(video.card)) +
                    " KB steps, and its VESA BIOS cannot move it in finer ones; below 64 use --video vesa, "
                    "vga (with --vesa-bios) or paradise";
        }
    }
    if (!error.empty()) {
        line.action = CommandLine::Action::error;
        // An error overrides whatever action was set. The options read up to then stay in `line`,
        // so the caller must look at the action before using them.
        line.error = error;
    }
    return line;
}

// The table cannot be built without objects for its functions to refer to, so throwaway ones are
// supplied. Since parser and help share optionTable(), an option added there shows up in both; the
// usage text and the exit statuses are written by hand here and must be kept in step.
std::string helpText() {
    CommandLine scratch;
    Extra extra;
    return "Usage: loader [OPTIONS]\n"
           "Runs the BBS loader on a virtual PC built from the options: in a window with\n"
           "sound when there is a display, otherwise (or with --headless) without one.\n"
           "Without an audio device the window runs silent. When an option is given twice,\n"
           "the last one counts (--video vesa --video vga is a plain VGA); --screenshot\n"
           "and --keys items add up.\n"
           "\n"
           "The window:\n"
           "  Escape ends the show. F11 or Alt+Enter switches full screen on and off. After\n"
           "  the show the window keeps the end screen until any key or the close button.\n"
           "\n" +
           options::help(optionTable(scratch, extra)) +
           "\n"
           "Exit status:\n"
           "  0  the program completed its run\n"
           "  1  no supported video card (the program printed its message)\n"
           "  2  bad command line, or an output that cannot be written (before the run or\n"
           "     while it goes on: the reason is printed)\n"
           "  3  the machine was reset (Ctrl+Alt+Del)\n"
           "  4  stopped: the window was closed or lost, a signal (SIGINT, SIGTERM, SIGHUP,\n"
           "     SIGUSR1, SIGUSR2, SIGALRM) or --max-time\n"
           "  5  machine fault\n";
}

}  // namespace frontend
