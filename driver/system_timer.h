// PIT channel 0, which raises IRQ0 and so enters the driver's timer handler.
#pragma once

#include <cstdint>

namespace fmdriver {

// Channel 0 in mode 3 with this count (0 = 65,536, the BIOS's 18.2 Hz),
// starting a new period at once; remembered in state.timerDivisor.
void programSystemTimer(uint16_t divisor);

}  // namespace fmdriver
