// The Sound Blaster: DSP and OPL2 at a base port. (Being filled in.)
#pragma once

#include <cstdint>

#include "machine/config.h"

namespace machine {

class Machine;

class SoundBlaster {
public:
    SoundBlaster(Machine& machine, const SoundConfig& config);

private:
    Machine& machine_;
    SoundConfig config_;
};

}  // namespace machine
