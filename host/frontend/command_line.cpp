#include "host/frontend/command_line.h"

#include <cstdlib>

#include "host/frontend/key_script.h"
#include "host/frontend/video_recorder.h"
#include "machine/keyboard/key_names.h"

namespace frontend {
namespace {

struct Parser {
    const std::vector<std::string>& args;
    size_t next = 0;
    CommandLine result;
    bool vesaBiosOption = false;  // --vesa-bios, whatever --video says
    bool videoMemoryGiven = false;

    bool fail(std::string message) {
        result.action = CommandLine::Action::error;
        result.error = std::move(message);
        return false;
    }

    // The value of option `name`: after "=" in the same argument, or the next argument.
    bool value(const std::string& name, const std::string* inlineValue, std::string& out) {
        if (inlineValue) {
            out = *inlineValue;
            return true;
        }
        if (next >= args.size()) return fail("option " + name + " needs a value");
        out = args[next++];
        return true;
    }

    bool onOff(const std::string& name, const std::string& text, bool& out) {
        if (text == "on") out = true;
        else if (text == "off") out = false;
        else return fail("bad value \"" + text + "\" for " + name + "; valid choices: on, off");
        return true;
    }

    bool seconds(const std::string& name, const std::string& text, double& out) {
        if (!parseSeconds(text, out)) {
            return fail("bad value \"" + text + "\" for " + name +
                        "; expected a number of seconds from 0 to 1000000000");
        }
        return true;
    }

    // A file or folder name. One taken from the next argument that starts
    // with '-' is an option forgotten its value (--wav --headless), not a name.
    bool pathValue(const std::string& name, const std::string* inlineValue, std::string& out) {
        if (!value(name, inlineValue, out)) return false;
        if (out.empty()) return fail("option " + name + " needs a file name");
        if (out[0] == '-') {
            return fail("option " + name + " needs a file name, and \"" + out +
                        "\" looks like an option (for a file of that name write ./" + out + ")");
        }
        return true;
    }

    bool option(const std::string& name, const std::string* inlineValue);
    bool parse();
};

bool Parser::option(const std::string& name, const std::string* inlineValue) {
    Options& o = result.options;
    machine::MachineConfig& m = o.machine;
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
        return true;
    }
    if (name == "--video-memory") {
        if (!value(name, inlineValue, v)) return false;
        if (v == "256k") m.video.memoryBytes = 256 * 1024;
        else if (v == "512k") m.video.memoryBytes = 512 * 1024;
        else if (v == "1m") m.video.memoryBytes = 1024 * 1024;
        else return fail("bad value \"" + v + "\" for --video-memory; valid choices: 256k, 512k, 1m");
        videoMemoryGiven = true;
        return true;
    }
    if (name == "--vesa-bios") return flag(vesaBiosOption);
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
        std::string digits = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v;
        // Hex digits only: strtoul alone would also take blanks and signs (" 220", "+220").
        bool hex = !digits.empty() && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        unsigned long port = hex ? std::strtoul(digits.c_str(), nullptr, 16) : 0;
        if (!hex || digits.size() > 4 || port < 0x210 || port > 0x260 || port % 0x10 != 0) {
            return fail("bad value \"" + v +
                        "\" for --sb-port; valid choices: 0x210, 0x220, 0x230, 0x240, 0x250, 0x260");
        }
        m.sound.basePort = static_cast<uint16_t>(port);
        return true;
    }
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
        if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
            return fail("bad value \"" + v +
                        "\" for --scale; expected a whole number from 1 to 8 (the window is N times 640x480)");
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
        bool off = false;
        if (!flag(off)) return false;
        o.endScreen = false;
        return true;
    }
    if (name == "--keys") {
        if (!value(name, inlineValue, v)) return false;
        KeyScript script = parseKeyScript(v);
        if (!script.error.empty()) return fail("bad value for --keys: " + script.error);
        o.keysGiven = true;
        o.keys = std::move(script.keys);
        return true;
    }
    if (name == "--screenshot") {
        if (!pathValue(name, inlineValue, v)) return false;
        size_t at = v.rfind('@');
        double t = 0;
        if (at == std::string::npos || at == 0) {
            return fail("bad value \"" + v +
                        "\" for --screenshot; expected FILE.png@SECONDS, for example shot.png@3.5");
        }
        if (!seconds(name, v.substr(at + 1), t)) return false;
        o.screenshots.push_back({v.substr(0, at), machine::secondsToNs(t)});
        return true;
    }
    if (name == "--max-time") {
        double t = 0;
        if (!value(name, inlineValue, v) || !seconds(name, v, t)) return false;
        // The clock counts nanoseconds: less than one would be no limit at all.
        if (machine::secondsToNs(t) <= 0) {
            return fail("bad value \"" + v +
                        "\" for --max-time; expected a number of seconds from 0.000000001 to 1000000000");
        }
        o.maxTime = machine::secondsToNs(t);
        return true;
    }
    if (name == "--hold") {
        double t = 0;
        if (!value(name, inlineValue, v) || !seconds(name, v, t)) return false;
        o.hold = machine::secondsToNs(t);
        return true;
    }
    struct PathOption {
        const char* name;
        std::string* target;
    };
    const PathOption paths[] = {
        {"--frames", &o.framesDirectory}, {"--record", &o.recordPath},   {"--wav", &o.wavPath},
        {"--trace", &o.tracePath},        {"--picture", &o.picturePath}, {"--end-screen", &o.endScreenPath},
        {"--song", &o.songPath},          {"--ramp", &o.cycleRamp},      {"--ansi", &o.endScreenAnsiPath}};
    for (const PathOption& p : paths) {
        if (name != p.name) continue;
        if (!pathValue(name, inlineValue, v)) return false;
        *p.target = v;
        return true;
    }
    return fail("unknown option \"" + name + "\"; see --help for the valid options");
}

bool Parser::parse() {
    while (next < args.size()) {
        const std::string& arg = args[next++];
        if (arg.rfind("--", 0) != 0 && arg != "-h") {
            return fail("unexpected argument \"" + arg + "\"; the loader takes only options (see --help)");
        }
        size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            if (!option(arg, nullptr)) return false;
        } else {
            std::string inlineValue = arg.substr(eq + 1);
            if (!option(arg.substr(0, eq), &inlineValue)) return false;
        }
        if (result.action != CommandLine::Action::run) return true;
    }
    // The last --video names the whole card: a VESA card has its VESA BIOS,
    // any other has one only with --vesa-bios.
    machine::VideoConfig& video = result.options.machine.video;
    video.vesaBios = vesaBiosOption || video.card == machine::VideoCard::vesa;
    // An ET3000 addresses 512k at most; only the default of 1m is taken down to that.
    if (videoMemoryGiven && video.card == machine::VideoCard::et3000 && video.memoryBytes > 512 * 1024) {
        return fail("an et3000 has at most 512k of display memory; valid choices with it: 256k, 512k");
    }
    return true;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    Parser parser{arguments, 0, {}};
    parser.parse();
    return std::move(parser.result);
}

namespace {

// `text` (items separated by ", ") as lines of at most 80 columns, each
// starting with `indent` spaces.
std::string wrapped(const std::string& text, size_t indent) {
    constexpr size_t width = 80;
    std::string out, line(indent, ' ');
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(", ", start);
        std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma != std::string::npos) word += ',';
        if (line.size() > indent && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
        }
        line += (line.size() > indent ? " " : "") + word;
        start = comma == std::string::npos ? text.size() : comma + 2;
    }
    return out + line + "\n";
}

}  // namespace

std::string helpText() {
    return std::string(
               "Usage: loader [OPTIONS]\n"
               "Runs the BBS loader on a virtual PC built from the options: in a window with\n"
               "sound when there is a display, otherwise (or with --headless) without one.\n"
               "Without an audio device the window runs silent. When an option is given twice,\n"
               "the last one counts (--video vesa --video vga is a plain VGA); --screenshot\n"
               "and --keys items add up.\n"
               "\n"
               "The window:\n"
               "  Escape ends the show. F11 or Alt+Enter switches full screen on and off. After\n"
               "  the show the window keeps the end screen until any key or the close button.\n"
               "\n"
               "The machine:\n"
               "  --video CARD          the video card (default et4000):\n") +
           wrapped(machine::videoCardNames(), 24) +
           "  --video-memory SIZE   display memory: 256k, 512k, 1m (default 1m; an et3000\n"
           "                        has 512k at most)\n"
           "  --vesa-bios           a VESA BIOS on top of the card's own\n"
           "  --cpu CPU             the processor: " +
           machine::cpuProfileNames() +
           " (default 486)\n"
           "  --sound sb|none       a Sound Blaster in the machine or none (default sb)\n"
           "  --sb-port PORT        its base port, 0x210 to 0x260 in steps of 0x10\n"
           "                        (default 0x220)\n"
           "  --sb-dsp on|off       whether its DSP answers (default on)\n"
           "  --sb-opl on|off       whether its OPL2 FM chip answers (default on)\n"
           "  --sb-dsp-id wrong|right  whether the DSP gives the right identification\n"
           "                        answer (default right)\n"
           "\n"
           "The run:\n"
           "  --headless            no window and no audio device; runs as fast as it can\n"
           "  --keys SCRIPT         keys to press: KEY[+KEY...][:hold=SECONDS]@TIME,...\n"
           "                        TIME in seconds from power-on (the program starts at\n"
           "                        0.5 s; keys typed earlier wait in the BIOS queue), e.g.\n"
           "                        esc@12, lshift+down@0, esc:hold=1.2@5. Headless without\n"
           "                        --keys presses Escape at 12 s. Times and holds are plain\n"
           "                        decimals (3, 0.5, .5) up to 1000000000. Key names:\n" +
           wrapped(machine::keyNames(), 24) +
           "  --scale N             a window N times 640x480, N from 1 to 8 (default: the\n"
           "                        largest that fits the desktop)\n"
           "  --fullscreen          start in full screen (F11 or Alt+Enter toggles it)\n"
           "  --scaling MODE        integer: the largest whole multiple of 640x480 that\n"
           "                        fits, sharp (default); fill: the whole window at 4:3,\n"
           "                        sharp; smooth: the whole window, filtered\n"
           "  --max-time SECONDS    stop the run after this much virtual time (headless\n"
           "                        default 300; a window run has no limit by default)\n"
           "\n"
           "The program's own assets (each stays the built-in one when not given; the\n"
           "files are read, checked and placed in the program image before it starts,\n"
           "never by the program):\n"
           "  --picture FILE.png    an indexed 640x480 PNG is taken as it is: its pixels in\n"
           "                        palette entries 234-249 are the ones whose colours flow\n"
           "                        in the show; any other PNG is scaled to fit 640x480\n"
           "                        (black bars keep its aspect) and reduced to 234 colours\n"
           "                        with dithering, entries 234-249 then hold a cycling\n"
           "                        ramp the picture does not use\n"
           "  --ramp FROM:TO        that ramp, two hex colours (default 000c30:90ffff)\n"
           "  --end-screen FILE     ANSI art (.ans, SAUCE and iCE colours understood) or a\n"
           "                        4000-byte .bin of cells; 80x25 at most, rows 24 and 25\n"
           "                        blank\n"
           "  --song FILE           a CMF song, or a MIDI file (format 0 or 1) converted to\n"
           "                        CMF with our instrument bank; what was converted and\n"
           "                        dropped is reported\n"
           "  A file that cannot be used is refused with the reason (exit status 2).\n"
           "  make_loader_exe takes the same options and writes a LOADER.EXE for DOS that\n"
           "  carries those assets.\n"
           "\n"
           "Output:\n"
           "  --screenshot FILE.png@SECONDS  the frame of the first retrace at or after\n"
           "                        SECONDS (the final screen when the run ended earlier)\n"
           "  --frames DIR          one PNG per vertical retrace, DIR/frame_000001.png, ...\n"
           "                        (DIR must not hold frames already)\n"
           "  --record FILE         a video with sound through ffmpeg, 640x480 at 60 frames\n"
           "                        a second; the name says the container:\n" +
           wrapped(videoFormatNames(), 24) +
           "  --wav FILE.wav        the sound, 49716 Hz mono 16-bit (at most 4 GiB, 12 h)\n"
           "  --hold SECONDS        how long the video, the WAV and the frames keep the end\n"
           "                        screen after the program ends, silent (default 3; 0: no)\n"
           "  --trace FILE          every port access, BIOS/DOS call, far call, vector write\n"
           "                        and interrupt, one per line with its time in seconds:\n"
           "                        \"0.012345 out 3ce <- 09\", \"outw\", \"int10 ax=.. bx=..\",\n"
           "                        \"call SEG:OFF ax=..\", \"vec 09 <- SEG:OFF\", \"irq 0\" ...\n"
           "                        \"iret\";\n"
           "                        equal reads of a port as one line,\n"
           "                        \"in 3da -> 00 (x15890)\", and a busy wait on a port as\n"
           "                        \"in 3da x31781: 00 x15890, 01 x15890, 09 x1 (last 09)\"\n"
           "  --ansi FILE.ans       the end screen as an ANSI art file (CP437, SAUCE)\n"
           "  --no-end-screen       do not print the end screen to standard output\n"
           "  The end screen is printed in colour on a terminal, as plain text elsewhere or\n"
           "  with NO_COLOR set or TERM=dumb. Files are written beside their names and\n"
           "  renamed into place when all are complete; a stopped run (status 4, e.g.\n"
           "  Ctrl+C) completes them up to the moment it stopped. Every name is checked\n"
           "  before the run starts; two outputs may not share a file.\n"
           "  --help, --version\n"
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
