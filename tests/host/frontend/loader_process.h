// SPDX-License-Identifier: MIT
// Runs the built loader binary as a user runs it: through the shell with its
// output in files, in the background to be signalled, or as the foreground
// job of a pseudo-terminal, where typed Ctrl+C and a closed terminal reach
// its process group as they do from a real one.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace loader_process {

std::string loaderPath();  // beside the test, or $LOADER_BINARY
// A fresh folder under /tmp named after `prefix`; removed with removeFolder.
std::string makeFolder(const char* prefix);
void removeFolder(const std::string& path);
std::string slurp(const std::string& path);
std::string quote(const std::string& s);

struct Outcome {
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;   // the signal that ended it
    std::string out, err;
};

// Runs to the end with no display; `environment` is put before the command
// (VAR=value ..., or env's own options: -C DIR runs it in DIR), `redirect`
// after it (e.g. ">/dev/full").
Outcome run(const std::string& dir, const std::vector<std::string>& args, const std::string& environment = "",
            const std::string& redirect = "");

// Names in `dir` (no dot files), sorted.
std::vector<std::string> filesIn(const std::string& dir);
// Whether a file in `dir` has a name ending in ".part".
bool anyPartFile(const std::string& dir);

class Child {
public:
    // Starts the loader with no display; standard output and error go to
    // dir/stdout and dir/stderr, or with `terminal` to a pseudo-terminal of
    // `columns` columns (standard error still to dir/stderr).
    Child(const std::string& dir, const std::vector<std::string>& args,
          const std::vector<std::string>& environment = {}, bool terminal = false, int columns = 80);
    ~Child();
    pid_t pid() const { return pid_; }
    // Types into the terminal (Ctrl+C is "\x03").
    void type(const std::string& bytes);
    // Closes the terminal, as when its window is closed.
    void hangUp();
    // Waits for the end (killing it after `seconds`) and collects its output.
    Outcome wait(double seconds = 60);

private:
    void drain();
    std::string dir_;
    pid_t pid_ = -1;
    int master_ = -1;
    bool terminal_ = false;
    std::string terminalOutput_;
};

// Waits up to `seconds` for `condition`; false on time-out.
template <typename F>
bool waitFor(F condition, double seconds = 30);

}  // namespace loader_process

#include <chrono>
#include <thread>

template <typename F>
bool loader_process::waitFor(F condition, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
