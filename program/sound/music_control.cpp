// SPDX-License-Identifier: MIT
// Starting and stopping the loader's song through the driver.
#include "program/sound/music_control.h"

#include "program/loader/loader_state.h"
#include "platform/platform.h"
#include "program/sound/fm_driver_functions.h"
#include "program/sound/cmf_format.h"
#include "program/sound/fm_driver_link.h"

namespace sound {
namespace {
constexpr int32_t pitInputClockHz = 1193180;
}  // namespace

void startSong() {
    const platform::FarPtr song = loader::loaderState.songData;
    const platform::FarPtr instruments =
        platform::farOffset(song, platform::peekWord(platform::farOffset(song, cmf::instrumentOffsetField)));
    const platform::FarPtr music =
        platform::farOffset(song, platform::peekWord(platform::farOffset(song, cmf::musicOffsetField)));

    fmReset();

    const auto ticksPerSecond =
        static_cast<int16_t>(platform::peekWord(platform::farOffset(song, cmf::ticksPerSecondField)));
    // A rate of 0 would be a divide fault on the CPU; it gives divisor 0
    // instead, which the timer takes as 65,536, its slowest rate.
    const int32_t quotient = ticksPerSecond == 0 ? 0 : pitInputClockHz / static_cast<int32_t>(ticksPerSecond);
    fmSetDriverClock(static_cast<uint16_t>(quotient));

    // An instrument block at offset 0 is taken as none: the driver keeps the
    // instruments its reset gave it.
    if (instruments.offset != 0) {
        const auto count = static_cast<int8_t>(platform::peekByte(platform::farOffset(song, cmf::instrumentCountField)));
        fmSetInstruments(instruments, static_cast<uint16_t>(static_cast<int16_t>(count)));
    }

    fmPlayMusic(music);
}

void stopSong() { fmCall(fmFunctionStop, 0, 0, 0, 0); }

}  // namespace sound
