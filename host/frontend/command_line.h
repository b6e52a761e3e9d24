// SPDX-License-Identifier: MIT
// The loader's command line: parsed into Options without side effects, so that
// a bad option is reported before anything is built, opened or written.
#pragma once

#include <string>
#include <vector>

#include "host/frontend/options.h"

namespace frontend {

struct CommandLine {
    enum class Action { run, help, version, error };
    Action action = Action::run;
    Options options;
    std::string error;  // for Action::error: what is wrong and what is valid
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);  // without argv[0]

// The text of --help.
std::string helpText();

// Exit statuses of the loader program.
constexpr int exitCompleted = 0;
constexpr int exitNoVideoCard = 1;  // the program's own status on its no-card path
constexpr int exitBadCommandLine = 2;
constexpr int exitMachineReset = 3;
constexpr int exitStopped = 4;
constexpr int exitMachineFault = 5;

}  // namespace frontend
