// SPDX-License-Identifier: MIT
// One run of the loader on a freshly built machine: power-on, DOS idling at
// its prompt until the program starts (keys typed meanwhile wait in the BIOS
// queue), then the program, until it exits.
#pragma once

#include <memory>
#include <string>

#include "machine/machine.h"
#include "machine/binding/machine_binding.h"

namespace frontend {

// DOS has booted and the user has typed the program's name.
constexpr machine::Nanoseconds defaultProgramStart = 500 * machine::nsPerMillisecond;

struct SessionResult {
    enum class End { exited, reset, stopped, fault };
    End end = End::exited;
    int exitStatus = 0;
    std::string fault;           // what went wrong, for End::fault
    std::string standardOutput;  // what the program wrote through DOS
    machine::Nanoseconds endTime = 0;
};

class Session {
public:
    explicit Session(const machine::MachineConfig& config);
    machine::Machine& machine() { return *machine_; }
    SessionResult run(machine::Nanoseconds programStart = defaultProgramStart);
    // Ends the run as stopped (End::stopped) when the virtual clock reaches
    // `time`: the bound of a run that should end by itself well before.
    void stopAt(machine::Nanoseconds time);
    // After the program has exited: the machine goes on as a PC at the DOS
    // prompt would, its screen as the program left it and its card silent,
    // for `duration` (retraces keep coming). False when it was stopped sooner.
    bool idleAfterExit(machine::Nanoseconds duration);

private:
    std::unique_ptr<machine::Machine> machine_;
    std::unique_ptr<platform::MachineBackend> backend_;
    int stopSlot_ = -1;
};

}  // namespace frontend
