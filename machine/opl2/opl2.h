// SPDX-License-Identifier: MIT
// The OPL2 (YM3812) at its chip boundary: the index latch, the status
// register and the two timers live here, on the virtual clock; the sound
// itself comes from FmSynth. Every register write is stamped with the sample
// at which it happened, and synthesis renders "up to" each stamp before
// applying its write, so the audio follows the writes to the sample. The
// rendering itself waits until the audio is asked for (renderUntil); until
// then the stamped writes queue up, a few bytes each. With synthesis off
// (nobody listens) the chip keeps its registers, status and timers exactly as
// with it on, but renders nothing and queues nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/clock.h"
#include "machine/opl2/fm_synth.h"

namespace machine {

class Opl2 {
public:
    static constexpr int sampleRateHz = FmSynth::sampleRateHz;
    // Timer 1 counts in steps of 80 us, timer 2 in steps of 320 us.
    static constexpr Nanoseconds timer1StepNs = 80 * nsPerMicrosecond;
    static constexpr Nanoseconds timer2StepNs = 320 * nsPerMicrosecond;
    // The chip is busy for 12 cycles of its 3.58 MHz clock after an index
    // write (3.35 us) and for 84 cycles after a data write (23.5 us): the
    // YM3812's data sheet asks the program to wait that long before its next
    // write, which is why programs read the status port a few dozen times or
    // spin a delay loop after each one.
    static constexpr Nanoseconds indexBusyNs = 12 * nsPerSecond / 3'579'545 + 1;
    static constexpr Nanoseconds dataBusyNs = 84 * nsPerSecond / 3'579'545 + 1;

    // The sample whose period contains `time`.
    static uint64_t sampleAt(Nanoseconds time) {
        return static_cast<uint64_t>((static_cast<unsigned __int128>(time) * sampleRateHz) / nsPerSecond);
    }

    //  status (index port, read)
    //    bit 7    IRQ: a timer flag is set
    //    bit 6    timer 1 overflowed (never set while masked)
    //    bit 5    timer 2 overflowed (never set while masked)
    //    bits 4-0 00110b on an OPL2 (00000b on an OPL3)
    uint8_t readStatus(Nanoseconds now);
    void writeIndex(uint8_t index, Nanoseconds now);
    void writeData(uint8_t value, Nanoseconds now);
    // Writes (index or data) that came while the chip was still busy with
    // the one before. They are carried out all the same: a real chip may
    // lose them, so a program that is right makes none.
    uint64_t earlyWrites() const { return earlyWrites_; }

    // Renders every sample before `endSample` that has not been rendered yet,
    // applying the stamped writes in order, and appends them to `out`.
    // With synthesis off it appends nothing.
    void renderUntil(uint64_t endSample, std::vector<int16_t>& out);

    // Turns synthesis off or back on at `now`. Turning it off drops the
    // samples not yet rendered; turning it on again brings the synthesis core up to the
    // registers' present values, so that the sound from sampleAt(now) on is
    // what the chip plays with those registers. What the program sees
    // (status, timers, registers) is the same either way.
    void setSynthesis(bool on, Nanoseconds now);
    bool synthesising() const { return synthesising_; }

    // Side-effect-free look: the last value written to a register.
    uint8_t peekRegister(uint8_t reg) const { return registers_[reg]; }
    uint8_t peekStatus() const { return statusNow(); }
    // Register writes stamped and waiting for the next render.
    size_t queuedWrites() const { return pending_.size(); }

private:
    struct Timer {
        Nanoseconds stepNs;
        bool running = false;
        bool masked = false;
        bool flag = false;
        Nanoseconds period = 0;
        Nanoseconds nextOverflow = 0;
    };
    struct StampedWrite {
        uint64_t sample;
        uint8_t reg;
        uint8_t value;
    };

    void settle(Timer& timer, Nanoseconds now);
    void checkBusy(Nanoseconds now, Nanoseconds busyFor);
    void writeTimerControl(uint8_t value, Nanoseconds now);
    void forward(uint8_t reg, uint8_t value, Nanoseconds now);
    uint8_t statusNow() const;
    uint8_t heardValue(uint8_t reg) const;

    uint8_t index_ = 0;
    Nanoseconds busyUntil_ = 0;
    uint64_t earlyWrites_ = 0;
    uint8_t registers_[256] = {};
    uint8_t synthRegisters_[256] = {};  // what the synthesis core has been given (0 after its reset)
    Timer timer1_{timer1StepNs};
    Timer timer2_{timer2StepNs};
    std::vector<StampedWrite> pending_;
    uint64_t renderedSamples_ = 0;
    bool synthesising_ = true;
    FmSynth synth_;
};

}  // namespace machine
