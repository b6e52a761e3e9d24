/*
 * Takes a run from parsed arguments to a process exit status. loaderMain settles the command line,
 * installs the assets and opens the output files before it builds the Session, so bad input ends
 * the call before the machine runs. The machine then runs in a window, or headless when none was
 * asked for or none opened, while its standard output passes straight to ours. The output files
 * are finished next, and only then is the final screen shown or printed. The status comes from how
 * the run ended, with an output failure replacing success.
 */
#include "frontend/loader_main.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "frontend/command_line.h"
#include "frontend/headless_runner.h"
#include "frontend/own_assets.h"
#include "frontend/run_outputs.h"
#include "frontend/session.h"
#include "frontend/stop_request.h"
#include "frontend/text_screen_printer.h"
#include "frontend/window_runner.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace frontend {
namespace {

// Headless runs without a script end the show the way a viewer would.
constexpr machine::Nanoseconds defaultEscapeTime = 12 * machine::nsPerSecond;
constexpr uint8_t attributeModeControl = 0x10;  // attribute controller index
constexpr uint8_t attributeBlinkEnable = 0x08;

// An entry is one transition, not a tap: a tap needs a press and a later release, as the default
// Escape in loaderMain has.
void scheduleKeys(machine::Machine& machine, const std::vector<ScriptedKey>& keys) {
    std::vector<machine::KeyAction> actions;
    actions.reserve(keys.size());
    for (const ScriptedKey& k : keys) actions.push_back({k.time, k.key, k.press});
    machine.keyboard().schedule(std::move(actions));
}

// Only an exited session passes on the program's own status; the other ends print their reason and
// map to a fixed loader status.
int exitStatusOf(const RunReport& report) {
    const SessionResult& r = report.result;
    switch (r.end) {
        case SessionResult::End::exited: return r.exitStatus;
        case SessionResult::End::reset:
            std::fprintf(stderr, "loader: the machine was reset (Ctrl+Alt+Del) at %.2f s\n", machine::nsToSeconds(r.endTime));
            return exitMachineReset;
        case SessionResult::End::stopped:
            std::fprintf(stderr, "loader: stopped at %.2f s: %s\n", machine::nsToSeconds(r.endTime),
                         stopReasonText(report.stopReason));
            return exitStopped;
        case SessionResult::End::fault:
            std::fprintf(stderr, "loader: machine fault at %.6f s: %s\n", machine::nsToSeconds(r.endTime), r.fault.c_str());
            return exitMachineFault;
    }
    return exitMachineFault;
}

}  // namespace

int loaderMain(const std::vector<std::string>& arguments) {
    CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
        case CommandLine::Action::error:
            std::fprintf(stderr, "loader: %s\n", line.error.c_str());
            return exitBadCommandLine;
        case CommandLine::Action::help:
            std::fputs(helpText().c_str(), stdout);
            return exitCompleted;
        case CommandLine::Action::version:
            std::puts("loader " LOADER_VERSION);
            return exitCompleted;
        case CommandLine::Action::run: break;
    }
    Options& options = line.options;

    // Destroying outputs abandons what is unfinished, so the early returns below need no cleanup
    // of their own.
    RunOutputs outputs;
    std::string error;
    std::vector<std::string> notes;
    // The image is complete before anything is written: a bad asset costs no output.
    if (!placeOwnAssets(options, notes, error)) {
        std::fprintf(stderr, "loader: %s\n", error.c_str());
        return exitBadCommandLine;
    }
    for (const std::string& note : notes) std::fprintf(stderr, "loader: %s\n", note.c_str());
    if (!outputs.open(options, error)) {
        std::fprintf(stderr, "loader: %s\n", error.c_str());
        return exitBadCommandLine;
    }

    std::unique_ptr<WindowRunner> window;
    if (!options.headless) {
        window = std::make_unique<WindowRunner>();
        std::string why;
        if (!window->open(options, why)) {
            std::fprintf(stderr, "loader: %s; running headless\n", why.c_str());
            // A null window selects headless operation from here on: the default Escape,
            // runHeadless and no final window screen.
            window.reset();
        } else if (!window->audioNote().empty()) {
            std::fprintf(stderr, "loader: %s\n", window->audioNote().c_str());
        }
    }
    installStopSignals();

    Session session(options.machine);
    machine::Machine& machine = session.machine();
    if (outputs.traceFile()) machine.trace().attach(outputs.traceFile());
    // The test is keysGiven, not an empty list: a script that was given but is empty gets no
    // default Escape.
    if (options.keysGiven) scheduleKeys(machine, options.keys);
    else if (!window) scheduleKeys(machine, {{defaultEscapeTime, machine::keyEscape, true},
                                             {defaultEscapeTime + tapLengthNs, machine::keyEscape, false}});
    // DOS's standard output is ours, byte for byte.
    machine.onStandardOutput = [](const uint8_t* bytes, size_t count) {
        std::fwrite(bytes, 1, count, stdout);
        std::fflush(stdout);
    };

    RunReport report;
    bool filesOk = false;
    try {
        report = window ? window->run(session, options, outputs) : runHeadless(session, options, outputs);
        // finish stays inside the try because it still encodes pending screenshots, and encodePng
        // throws when memory runs out.
        filesOk = outputs.finish(machine, error);
    } catch (const std::exception& e) {
        // The host failed the machine (the VGA's font, memory): nothing of the run is trustworthy.
        std::fprintf(stderr, "loader: %s\n", e.what());
        outputs.abandon();
        return exitMachineFault;
    }
    if (!filesOk) std::fprintf(stderr, "loader: %s\n", error.c_str());

    const SessionResult& r = report.result;
    // The text screen is printed only after a normal exit that left no standard output, so the two
    // do not mix on stdout.
    bool completed = r.end == SessionResult::End::exited && r.standardOutput.empty();
    if (window && r.end == SessionResult::End::exited) window->showFinalScreen(machine);
    if (options.endScreen && completed) {
        // 80 columns x 25 rows x 2 bytes (character, attribute) = 4000.
        uint8_t cells[4000];
        machine.vga().peekTextScreen(cells);
        // Attribute Mode Control bit 3: attribute bit 7 blinks rather than brightening the background.
        bool blink = (machine.vga().peekAttribute(attributeModeControl) & attributeBlinkEnable) != 0;
        std::fputs(formatTextScreen(cells, 80, 25, blink).c_str(), stdout);
        std::fflush(stdout);
    }
    int status = exitStatusOf(report);
    // A failed output file changes only a successful status; a fault, stop, reset or nonzero
    // program status is kept.
    return status == exitCompleted && !filesOk ? exitBadCommandLine : status;
}

}  // namespace frontend
