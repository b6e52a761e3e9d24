/*
 * Turns the argument list into a CommandLine: options for a run, a request for help or the
 * version, or an error with its message. The parser walks the arguments from left to right, splits
 * off a value given after "=", and hands each option to one dispatcher that writes straight into
 * the shared result. The first failure ends the walk, and so does a help or version request. Names
 * of cards, processors and scaling modes come from the modules that own them, both for the checks
 * and for the messages. Nothing is opened or run here, so file names are only stored.
 */
#include "frontend/command_line.h"

#include <cstdlib>

#include "frontend/key_script.h"

namespace frontend {
namespace {

// State of one parse. args is a reference, so the caller's vector has to outlive the parser; next
// is the index of the first argument not yet consumed, and moves both in parse() and when an
// option takes its value from the following argument.
struct Parser {
    const std::vector<std::string>& args;
    size_t next = 0;
    CommandLine result;

    // Always returns false, so that a caller can record the error and leave in one statement,
    // "return fail(...)". Options stored before the error stay in the result, so the action has to
    // be looked at first.
    bool fail(std::string message) {
        result.action = CommandLine::Action::error;
        result.error = std::move(message);
        return false;
    }

    // The value of option `name`: after "=" in the same argument, or the next argument.
    bool value(const std::string& name, const std::string* inlineValue, std::string& out) {
        // The pointer separates "no = given" (null) from "= with nothing after it" (an empty
        // string). "--wav=" therefore yields an empty value and does not swallow the next
        // argument.
        if (inlineValue) {
            out = *inlineValue;
            return true;
        }
        // The next argument is taken as it is, even when it starts with dashes: "--wav --headless"
        // names a file "--headless".
        if (next >= args.size()) return fail("option " + name + " needs a value");
        out = args[next++];
        return true;
    }

    // Only the exact lower-case words count; on any other text out keeps its old value.
    bool onOff(const std::string& name, const std::string& text, bool& out) {
        if (text == "on") out = true;
        else if (text == "off") out = false;
        else return fail("bad value \"" + text + "\" for " + name + "; valid choices: on, off");
        return true;
    }

    // Zero is accepted here, as a screenshot may be due at time 0; an option that needs more than
    // zero tests for it itself.
    bool seconds(const std::string& name, const std::string& text, double& out) {
        if (!parseSeconds(text, out)) {
            return fail("bad value \"" + text + "\" for " + name + "; expected a number of seconds from 0 to 1000000000");
        }
        return true;
    }

    bool option(const std::string& name, const std::string* inlineValue);
    bool parse();
};

// Handles one option, with its name already separated from any "=" value. False means that fail()
// has recorded the reason. Values are stored at once, so when an option is repeated the last one
// wins, except for --screenshot, which collects them.
bool Parser::option(const std::string& name, const std::string* inlineValue) {
    Options& o = result.options;
    machine::MachineConfig& m = o.machine;
    // For options that are on by being present: "--headless=on" is refused rather than having its
    // value ignored. A flag can be set this way but not cleared.
    auto flag = [&](bool& target) {
        if (inlineValue) return fail("option " + name + " takes no value");
        target = true;
        return true;
    };
    std::string v;

    if (name == "--help" || name == "-h") {
        result.action = CommandLine::Action::help;
        return true;
    }
    if (name == "--version") {
        result.action = CommandLine::Action::version;
        return true;
    }
    if (name == "--video") {
        if (!value(name, inlineValue, v)) return false;
        if (!machine::videoCardByName(v.c_str(), m.video.card)) {
            return fail("bad value \"" + v + "\" for --video; valid choices: " + machine::videoCardNames());
        }
        // The VESA card brings its BIOS with it. Other cards leave the setting as it is, so
        // "--vesa-bios --video et4000" and the reverse order give the same machine.
        if (m.video.card == machine::VideoCard::vesa) m.video.vesaBios = true;
        return true;
    }
    if (name == "--video-memory") {
        if (!value(name, inlineValue, v)) return false;
        if (v == "256k") m.video.memoryBytes = 256 * 1024;
        else if (v == "512k") m.video.memoryBytes = 512 * 1024;
        else if (v == "1m") m.video.memoryBytes = 1024 * 1024;
        else return fail("bad value \"" + v + "\" for --video-memory; valid choices: 256k, 512k, 1m");
        return true;
    }
    if (name == "--vesa-bios") return flag(m.video.vesaBios);
    if (name == "--cpu") {
        if (!value(name, inlineValue, v)) return false;
        const machine::CpuProfile* cpu = machine::cpuProfileByName(v.c_str());
        if (!cpu) return fail("bad value \"" + v + "\" for --cpu; valid choices: " + machine::cpuProfileNames());
        m.cpu = cpu;
        return true;
    }
    if (name == "--sound") {
        if (!value(name, inlineValue, v)) return false;
        if (v == "sb") m.sound.present = true;
        else if (v == "none") m.sound.present = false;
        else return fail("bad value \"" + v + "\" for --sound; valid choices: sb, none");
        return true;
    }
    if (name == "--sb-port") {
        if (!value(name, inlineValue, v)) return false;
        // The number is hexadecimal with or without its prefix: "220" and "0x220" both give 0x220.
        // The prefix is cut off so that the length test below counts digits alone.
        std::string digits = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v;
        char* end = nullptr;
        unsigned long port = std::strtoul(digits.c_str(), &end, 16);
        // strtoul stops quietly at the first character it cannot use, so the end pointer has to be
        // compared: "22g" would otherwise read as 0x22. Four characters at most also keep the
        // value far from overflow. The last test leaves multiples of 0x10, so 0x225 is refused.
        if (digits.empty() || digits.size() > 4 || end != digits.c_str() + digits.size() || port < 0x210 ||
            port > 0x260 || port % 0x10 != 0) {
            return fail("bad value \"" + v +
                        "\" for --sb-port; valid choices: 0x210, 0x220, 0x230, 0x240, 0x250, 0x260");
        }
        m.sound.basePort = static_cast<uint16_t>(port);
        return true;
    }
    // The && matters: when the value is missing its error is already recorded, and onOff must not
    // replace it with one about an empty text.
    if (name == "--sb-dsp") return value(name, inlineValue, v) && onOff(name, v, m.sound.dsp);
    if (name == "--sb-opl") return value(name, inlineValue, v) && onOff(name, v, m.sound.opl);
    if (name == "--sb-dsp-id") {
        if (!value(name, inlineValue, v)) return false;
        if (v == "wrong") m.sound.dspWrongIdentification = true;
        else if (v == "right") m.sound.dspWrongIdentification = false;
        else return fail("bad value \"" + v + "\" for --sb-dsp-id; valid choices: wrong, right");
        return true;
    }
    if (name == "--headless") return flag(o.headless);
    if (name == "--fullscreen") return flag(o.fullscreen);
    if (name == "--scale") {
        if (!value(name, inlineValue, v)) return false;
        // One character, so that a digit is the whole syntax: "10", "08" and "+2" are all refused,
        // and the subtraction below gives 1 to 8.
        if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
            return fail("bad value \"" + v + "\" for --scale; expected a whole number from 1 to 8 (the window is N times 640x480)");
        }
        o.windowScale = v[0] - '0';
        return true;
    }
    if (name == "--scaling") {
        if (!value(name, inlineValue, v)) return false;
        if (!scalingByName(v, o.scaling)) {
            return fail("bad value \"" + v + "\" for --scaling; valid choices: " + std::string(scalingNames()));
        }
        return true;
    }
    if (name == "--no-end-screen") {
        // flag() can only set a bool to true, while this option turns something off. A local takes
        // the flag, and endScreen changes only once the option is known to carry no value.
        bool off = false;
        if (!flag(off)) return false;
        o.endScreen = false;
        return true;
    }
    if (name == "--keys") {
        if (!value(name, inlineValue, v)) return false;
        KeyScript script = parseKeyScript(v);
        if (!script.error.empty()) return fail("bad value for --keys: " + script.error);
        // Recorded apart from the list itself, so that a run can tell an absent --keys from a
        // given one; a headless run presses Escape by itself only in the first case.
        o.keysGiven = true;
        o.keys = std::move(script.keys);
        return true;
    }
    if (name == "--screenshot") {
        if (!value(name, inlineValue, v)) return false;
        size_t at = v.rfind('@');
        double t = 0;
        if (at == std::string::npos || at == 0) {
            return fail("bad value \"" + v + "\" for --screenshot; expected FILE.png@SECONDS, for example shot.png@3.5");
        }
        if (!seconds(name, v.substr(at + 1), t)) return false;
        o.screenshots.push_back({v.substr(0, at), machine::secondsToNs(t)});
        return true;
    }
    if (name == "--max-time") {
        double t = 0;
        if (!value(name, inlineValue, v) || !seconds(name, v, t)) return false;
        // seconds() lets 0 through, but a run limited to no time at all makes no sense.
        if (t <= 0) {
            return fail("bad value \"" + v + "\" for --max-time; expected a number of seconds above 0 and at most 1000000000");
        }
        o.maxTime = machine::secondsToNs(t);
        return true;
    }
    // Ties an option's name to the string it fills.
    struct PathOption {
        const char* name;
        std::string* target;
    };
    // Options whose value is any non-empty text. The targets point into this parser's result, so
    // the table is built on each call and cannot be static. --ramp shares the path for its two
    // colours, which are stored here as text without being parsed.
    const PathOption paths[] = {
        {"--frames", &o.framesDirectory}, {"--record", &o.recordPath}, {"--wav", &o.wavPath}, {"--trace", &o.tracePath},
        {"--picture", &o.picturePath},    {"--end-screen", &o.endScreenPath}, {"--song", &o.songPath},
        {"--ramp", &o.cycleRamp}};
    for (const PathOption& p : paths) {
        if (name != p.name) continue;
        if (!value(name, inlineValue, v)) return false;
        if (v.empty()) return fail("option " + name + " needs a file name");
        *p.target = v;
        return true;
    }
    // Reached only when no name above matched, so a new option has to return before this point.
    return fail("unknown option \"" + name + "\"; see --help for the valid options");
}

// Returns true when the arguments were used up or when help or version was asked for; false leaves
// the error in the result.
bool Parser::parse() {
    while (next < args.size()) {
        const std::string& arg = args[next++];
        // "-h" is the one short form. A bare word, a single dash or an empty argument is refused
        // here, while a lone "--" goes on and is reported as an unknown option.
        if (arg.rfind("--", 0) != 0 && arg != "-h") {
            return fail("unexpected argument \"" + arg + "\"; the loader takes only options (see --help)");
        }
        // The first "=" divides, so a value may contain more of them: "--wav=a=b.wav" gives the
        // file "a=b.wav".
        size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            if (!option(arg, nullptr)) return false;
        } else {
            std::string inlineValue = arg.substr(eq + 1);
            if (!option(arg.substr(0, eq), &inlineValue)) return false;
        }
        // Help and version win over whatever follows: "--help --bogus" shows the help, "--bogus
        // --help" is an error. This relies on a new CommandLine starting with the action run; with
        // another default the loop would end after the first option.
        if (result.action != CommandLine::Action::run) return true;
    }
    return true;
}

}  // namespace

// The returned bool can be dropped because the action and error in the result say the same. A
// member is not moved out on return by itself, hence the explicit move.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    Parser parser{arguments, 0, {}};
    parser.parse();
    return std::move(parser.result);
}

// The lists of cards and processors are the ones the error messages use, so they follow the
// machine's tables. The defaults, ranges and remaining choices are written out by hand and have to
// be changed together with the parser and the option defaults.
std::string helpText() {
    return std::string(
               "Usage: loader [OPTIONS]\n"
               "Runs the BBS loader on a virtual PC built from the options; in a window with sound\n"
               "when there is a display, otherwise (or with --headless) without one. Without an\n"
               "audio device the window runs silent; after the run the window keeps the final\n"
               "screen until a key or the close button.\n"
               "\n"
               "The machine:\n"
               "  --video CARD          the video card: ") +
           machine::videoCardNames() +
           " (default et4000)\n"
           "  --video-memory SIZE   display memory: 256k, 512k, 1m (default 1m)\n"
           "  --vesa-bios           a VESA BIOS on top of the card's own\n"
           "  --cpu CPU             the processor: " +
           machine::cpuProfileNames() +
           " (default 486)\n"
           "  --sound sb|none       a Sound Blaster in the machine or none (default sb)\n"
           "  --sb-port PORT        its base port, 0x210 to 0x260 in steps of 0x10 (default 0x220)\n"
           "  --sb-dsp on|off       whether its DSP answers (default on)\n"
           "  --sb-opl on|off       whether its OPL2 FM chip answers (default on)\n"
           "  --sb-dsp-id wrong|right  a DSP that gives the wrong identification answer (default right)\n"
           "\n"
           "The run:\n"
           "  --headless            no window and no audio device; runs as fast as it can\n"
           "  --keys SCRIPT         keys to press, KEY[+KEY...][:hold=SECONDS]@TIME,... with TIME in\n"
           "                        seconds from power-on (the program starts at 0.5 s; keys\n"
           "                        typed earlier wait in the BIOS queue), e.g. esc@12,\n"
           "                        lshift+down@0, esc:hold=1.2@5. Headless without --keys\n"
           "                        presses Escape at 12 s. Times and holds are plain decimals\n"
           "                        (3, 0.5, .5) up to 1000000000; key names: see a bad one's error.\n"
           "  --scale N             a window N times 640x480, N from 1 to 8 (default: the\n"
           "                        largest that fits the desktop)\n"
           "  --fullscreen          start in full screen (F11 or Alt+Enter toggles it)\n"
           "  --scaling MODE        integer: the largest whole multiple of 640x480 that\n"
           "                        fits, sharp (default); fill: the whole window at 4:3,\n"
           "                        sharp; smooth: the whole window, filtered\n"
           "  --max-time SECONDS    stop the run after this much virtual time (headless default 300;\n"
           "                        a window run has no limit by default)\n"
           "\n"
           "The program's own assets (each stays the built-in one when not given; the files are\n"
           "read, checked and placed in the program image before it starts, never by the program):\n"
           "  --picture FILE.png    an indexed 640x480 PNG is taken as it is: its pixels in palette\n"
           "                        entries 234-249 are the ones whose colours flow in the show; any\n"
           "                        other PNG is scaled to fit 640x480 (black bars keep its aspect)\n"
           "                        and reduced to 234 colours with dithering, entries 234-249 then\n"
           "                        hold a cycling ramp the picture does not use\n"
           "  --ramp FROM:TO        that ramp, two hex colours (default 000c30:90ffff)\n"
           "  --end-screen FILE     ANSI art (.ans, SAUCE and iCE colours understood) or a 4000-byte\n"
           "                        .bin of cells; 80x25 at most, rows 24 and 25 blank\n"
           "  --song FILE           a CMF song, or a MIDI file (format 0 or 1) converted to CMF with\n"
           "                        our instrument bank; what was converted and dropped is reported\n"
           "  A file that cannot be used is refused with the reason (exit status 2).\n"
           "\n"
           "Output:\n"
           "  --screenshot FILE.png@SECONDS  the frame of the first retrace at or after SECONDS\n"
           "                        (the final screen when the run ended earlier); repeatable\n"
           "  --frames DIR          one PNG per vertical retrace, DIR/frame_000001.png, ...\n"
           "  --record FILE.mp4     a video with sound (needs ffmpeg): 640x480 at 60 frames/s\n"
           "  --wav FILE.wav        the sound, 49716 Hz mono 16-bit\n"
           "  --trace FILE          every port access, BIOS/DOS call, far call, vector write and\n"
           "                        interrupt, one per line with its time in seconds:\n"
           "                        \"0.012345 out 3ce <- 09\", \"in 3da -> 00 (x15890)\" for a run of\n"
           "                        equal reads, \"outw\", \"int10 ax=.. bx=.. cx=.. dx=..\",\n"
           "                        \"call SEG:OFF ax=..\", \"vec 09 <- SEG:OFF\", \"irq 0\" ... \"iret\"\n"
           "  --no-end-screen       do not print the final text screen to the terminal\n"
           "  Files but the trace are written as NAME.part and renamed into place when complete; a\n"
           "  stopped run (status 4) completes them up to the moment it stopped. Every path is\n"
           "  checked before the run starts.\n"
           "  --help, --version\n"
           "\n"
           "Exit status:\n"
           "  0  the program completed its run\n"
           "  1  no supported video card (the program printed its message)\n"
           "  2  bad command line, or an output file that cannot be written\n"
           "  3  the machine was reset (Ctrl+Alt+Del)\n"
           "  4  stopped: window closed or lost, interrupted (SIGINT/SIGTERM) or --max-time reached\n"
           "  5  machine fault\n";
}

}  // namespace frontend
