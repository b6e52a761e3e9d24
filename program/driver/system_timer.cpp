// SPDX-License-Identifier: MIT
#include "program/driver/system_timer.h"

#include "program/driver/driver_context.h"

namespace driver {

namespace {
constexpr uint16_t pitChannel0Port = 0x40;
constexpr uint16_t pitControlPort = 0x43;
constexpr uint8_t channel0SquareWaveLowHigh = 0x36;  // channel 0, low then high byte, mode 3
}  // namespace

// A divisor of 0 goes out as two zero bytes, which the PIT counts as 65,536. The control word
// comes first, since it makes the chip expect low byte, then high: 1,193 (0x04A9) is sent as 0xA9,
// 0x04.
void programSystemTimer(uint16_t divisor) {
    platform::portOut(pitControlPort, channel0SquareWaveLowHigh);
    platform::portOut(pitChannel0Port, static_cast<uint8_t>(divisor));
    platform::portOut(pitChannel0Port, static_cast<uint8_t>(divisor >> 8));
    state.timerDivisor = divisor;
}

}  // namespace driver
