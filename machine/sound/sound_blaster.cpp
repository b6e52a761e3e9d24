#include "machine/sound/sound_blaster.h"

#include "machine/machine.h"

namespace machine {

SoundBlaster::SoundBlaster(Machine& machine, const SoundConfig& config) : machine_(machine), config_(config) {}

}  // namespace machine
