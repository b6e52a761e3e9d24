// The keyboard, its controller (port 0x60, IRQ1) and the keyboard BIOS.
// (Being filled in.)
#pragma once

#include <cstdint>

namespace machine {

class Machine;

class Keyboard {
public:
    explicit Keyboard(Machine& machine);

private:
    Machine& machine_;
};

}  // namespace machine
