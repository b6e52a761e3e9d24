// SPDX-License-Identifier: MIT
// How a run of the program on the machine ends other than by returning.
// Devices never throw; these come from the CPU side of the machine (DOS's
// terminate call, a reset, a jump into memory that holds no code) or from the
// front end stopping the machine.
#pragma once

#include <stdexcept>
#include <string>

namespace machine {

// INT 21h AH=4Ch: the program ended with this status.
struct ProgramExit {
    int status;
};

// Ctrl+Alt+Del: the BIOS jumped to the reset entry.
struct MachineReset {};

// The front end asked the machine to stop (window closed, signal).
struct MachineStopped {};

// The CPU was sent somewhere no code of ours lives.
class MachineFault : public std::runtime_error {
public:
    explicit MachineFault(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace machine
