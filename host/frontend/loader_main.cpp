// SPDX-License-Identifier: MIT
#include "host/frontend/loader_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "host/frontend/command_line.h"
#include "host/frontend/headless_runner.h"
#include "host/frontend/own_assets.h"
#include "host/frontend/run_outputs.h"
#include "host/frontend/session.h"
#include "host/frontend/stop_request.h"
#include "host/frontend/text_screen_printer.h"
#include "host/frontend/window_runner.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace frontend {
namespace {

// Headless runs without a script end the show the way a viewer would.
constexpr machine::Nanoseconds defaultEscapeTime = 12 * machine::nsPerSecond;

// A descriptor 0, 1 or 2 that was closed when we started would be handed to
// the first file we open, and the program's messages would land in it: such
// a stream is /dev/null instead.
void keepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) ::close(opened);
        }
    }
}

// Whatever went to standard output reached it; false with a message when not
// (a full disk, a closed device). A reader that went away (`| head`) is no error.
bool standardOutputWritten(const char* what) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    if (errno == EPIPE) return true;
    std::fprintf(stderr, "loader: cannot write %s to standard output: %s\n", what, std::strerror(errno));
    return false;
}

// The first error writing the program's own output (its DOS prints), 0 while none.
int programOutputError = 0;

// The outputs that follow time keep the end screen a while after the program
// has exited: the machine idles, silent, and its retraces go on being
// recorded. The trace records what the program did, and ends with it.
void holdEndScreen(Session& session, RunOutputs& outputs, machine::Nanoseconds duration) {
    machine::Machine& machine = session.machine();
    machine.trace().flush();
    machine.trace().attach(nullptr);
    std::vector<int16_t> sound;
    machine.onRetrace = [&] {
        drainSound(machine, outputs, sound);
        outputs.retrace(machine, nullptr);
        if (stopSignalled() || !outputs.failure().empty()) machine.requestStop();
    };
    session.idleAfterExit(duration);
    machine.onRetrace = nullptr;
    drainSound(machine, outputs, sound);
}

void scheduleKeys(machine::Machine& machine, const std::vector<ScriptedKey>& keys) {
    std::vector<machine::KeyAction> actions;
    actions.reserve(keys.size());
    for (const ScriptedKey& k : keys) actions.push_back({k.time, k.key, k.press});
    machine.keyboard().schedule(std::move(actions));
}

int exitStatusOf(const RunReport& report) {
    const SessionResult& r = report.result;
    switch (r.end) {
        case SessionResult::End::exited: return r.exitStatus;
        case SessionResult::End::reset:
            std::fprintf(stderr, "loader: the machine was reset (Ctrl+Alt+Del) at %.2f s\n",
                         machine::nsToSeconds(r.endTime));
            return exitMachineReset;
        case SessionResult::End::stopped:
            if (report.stopReason == StopReason::outputFailed) return exitBadCommandLine;  // the error says why
            std::fprintf(stderr, "loader: stopped at %.2f s: %s%s%s%s\n", machine::nsToSeconds(r.endTime),
                         stopReasonText(report.stopReason), report.stopReason == StopReason::interrupted ? " (" : "",
                         report.stopReason == StopReason::interrupted ? stopSignalName() : "",
                         report.stopReason == StopReason::interrupted ? ")" : "");
            return exitStopped;
        case SessionResult::End::fault:
            std::fprintf(stderr, "loader: machine fault at %.6f s: %s\n", machine::nsToSeconds(r.endTime),
                         r.fault.c_str());
            return exitMachineFault;
    }
    return exitMachineFault;
}

}  // namespace

int loaderMain(const std::vector<std::string>& arguments) {
    keepStandardStreamsOpen();
    CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
        case CommandLine::Action::error:
            std::fprintf(stderr, "loader: %s\n", line.error.c_str());
            return exitBadCommandLine;
        case CommandLine::Action::help:
            std::fputs(helpText().c_str(), stdout);
            return standardOutputWritten("the help") ? exitCompleted : exitBadCommandLine;
        case CommandLine::Action::version:
            std::puts("loader " LOADER_VERSION);
            return standardOutputWritten("the version") ? exitCompleted : exitBadCommandLine;
        case CommandLine::Action::run: break;
    }
    Options& options = line.options;

    // Before any file is made: a signal from now on finishes the outputs.
    installStopSignals();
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
            window.reset();
        } else if (!window->audioNote().empty()) {
            std::fprintf(stderr, "loader: %s\n", window->audioNote().c_str());
        }
    }

    Session session(options.machine);
    machine::Machine& machine = session.machine();
    if (outputs.traceFile()) machine.trace().attach(outputs.traceFile());
    if (options.keysGiven) scheduleKeys(machine, options.keys);
    else if (!window)
        scheduleKeys(machine, {{defaultEscapeTime, machine::keyEscape, true},
                               {defaultEscapeTime + tapLengthNs, machine::keyEscape, false}});
    // DOS's standard output is ours, byte for byte.
    machine.onStandardOutput = [](const uint8_t* bytes, size_t count) {
        bool ok = std::fwrite(bytes, 1, count, stdout) == count;
        if ((std::fflush(stdout) != 0 || !ok) && programOutputError == 0 && errno != EPIPE) programOutputError = errno;
    };

    RunReport report;
    bool filesOk = false;
    std::vector<std::string> fileNotes;
    try {
        report = window ? window->run(session, options, outputs) : runHeadless(session, options, outputs);
        const SessionResult& r = report.result;
        if (r.end == SessionResult::End::exited && options.hold > 0 && outputs.followsTime()) {
            holdEndScreen(session, outputs, options.hold);
        }
        bool completed = r.end == SessionResult::End::exited && r.standardOutput.empty();
        filesOk = outputs.finish(machine, completed, error, fileNotes);
    } catch (const std::exception& e) {
        // The host failed the machine (the VGA's font, memory): nothing of the run is trustworthy.
        std::fprintf(stderr, "loader: %s\n", e.what());
        machine.trace().attach(nullptr);
        outputs.abandon();
        return exitMachineFault;
    }
    machine.trace().attach(nullptr);
    for (const std::string& note : fileNotes) std::fprintf(stderr, "loader: note: %s\n", note.c_str());
    if (!filesOk) std::fprintf(stderr, "loader: %s\n", error.c_str());

    const SessionResult& r = report.result;
    bool completed = r.end == SessionResult::End::exited && r.standardOutput.empty();
    if (window && r.end == SessionResult::End::exited) window->showFinalScreen(machine);
    bool printed = programOutputError == 0;
    if (!printed) {
        std::fprintf(stderr, "loader: cannot write the program's output to standard output: %s\n",
                     std::strerror(programOutputError));
    }
    if (options.endScreen && completed) {
        uint8_t cells[4000];
        machine.vga().peekTextScreen(cells);
        TerminalStyle style = terminalStyleOf(STDOUT_FILENO);
        std::fputs(
            formatTextScreen(cells, 80, 25, textScreenBlinks(machine.vga()), style.colour, style.columns).c_str(),
            stdout);
        printed = standardOutputWritten("the end screen") && printed;
        if (style.columns > 0 && style.columns < 80) {
            std::fprintf(
                stderr,
                "loader: note: the end screen is 80 columns wide and this terminal only %d, so its rows were cut "
                "(widen the terminal, or keep the screen with --ansi FILE.ans)\n",
                style.columns);
        }
    }
    int status = exitStatusOf(report);
    return filesOk && printed ? status : exitBadCommandLine;
}

}  // namespace frontend
