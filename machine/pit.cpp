// SPDX-License-Identifier: MIT
#include "machine/pit.h"

#include "machine/machine.h"

namespace machine {

// Models channel 0 as a chain of scheduler events, not a running counter. Each event raises IRQ0
// and schedules the next, while the count and output level are worked out from the clock when a
// port access needs them. Tick times are derived from periodStart_, so a change of divisor_ must
// reset periodStart_ and periodTicks_ with it.
Pit::Pit(Machine& machine) : machine_(machine) {
    slot_ = machine_.scheduler().addSlot([this](Nanoseconds due) { onTick(due); });
    machine_.ports().map(0x40, 0x43, this);
}

void Pit::reset() {
    divisor_ = 65536;
    pendingDivisor_ = 0;
    periodStart_ = machine_.now();
    periodTicks_ = 0;
    ticks_ = 0;
    access_ = 3;
    writeHigh_ = false;
    readHigh_ = false;
    latched_ = false;
    mode_ = 3;
    stopped_ = false;
    machine_.scheduler().schedule(slot_, tickTime(1));
}

// Multiplies from the period's start instead of adding up rounded periods, so truncation does not
// accumulate. The product needs 128 bits: with divisor 65536 it would overflow 64 bits after
// 281,474 ticks, about 4.3 hours.
Nanoseconds Pit::tickTime(uint64_t k) const {
    unsigned __int128 counts = static_cast<unsigned __int128>(k) * divisor_;
    return periodStart_ + static_cast<Nanoseconds>(counts * nsPerSecond / inputClockHz);
}

Nanoseconds Pit::channel0PeriodNs() const {
    return static_cast<Nanoseconds>(static_cast<uint64_t>(divisor_) * nsPerSecond / inputClockHz);
}

void Pit::onTick(Nanoseconds due) {
    ++ticks_;
    ++periodTicks_;
    if (pendingDivisor_ != 0) {
        divisor_ = pendingDivisor_;
        pendingDivisor_ = 0;
        // Starting at due, the old period's end, joins the two periods without a gap; the schedule
        // call below then asks for tick 1 of the new divisor.
        periodStart_ = due;
        periodTicks_ = 0;
    }
    machine_.pic().raise(0);
    machine_.scheduler().schedule(slot_, tickTime(periodTicks_ + 1));
}

uint32_t Pit::countsIntoPeriod() const {
    Nanoseconds now = machine_.now();
    Nanoseconds last = tickTime(periodTicks_);
    uint64_t elapsed =
        now > last ? static_cast<uint64_t>((static_cast<unsigned __int128>(now - last) * inputClockHz) / nsPerSecond)
                   : 0;
    // Clamped so that the count stays at 1 or more even when a tick is due but has not run yet.
    return elapsed >= divisor_ ? divisor_ - 1 : static_cast<uint32_t>(elapsed);
}

// At the start of a 65536 period the cast wraps the count to 0, just as a written 0 means 65536.
uint16_t Pit::currentCount() const { return static_cast<uint16_t>(divisor_ - countsIntoPeriod()); }

bool Pit::outputHigh() const {
    if (stopped_) return mode_ == 2 || mode_ == 3;
    uint32_t counted = countsIntoPeriod();
    // An odd divisor gives its extra count to the high half: 5 is high for counts 0 to 2 and low
    // for 3 and 4.
    if (mode_ == 3) return counted < (divisor_ + 1) / 2;
    if (mode_ == 2) return counted + 1 < divisor_;
    return true;  // the other modes are not used by the BIOS or the program
}

uint8_t Pit::readPort(uint16_t port) {
    if (port != channel0Port) return 0xFF;
    uint16_t count = latched_ ? latch_ : currentCount();
    uint8_t value;
    if (access_ == 1) {
        value = static_cast<uint8_t>(count);
        latched_ = false;
    } else if (access_ == 2) {
        value = static_cast<uint8_t>(count >> 8);
        latched_ = false;
    } else {
        value = readHigh_ ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
        // The latch is held until the high byte is read, so both halves come from the same count.
        if (readHigh_) latched_ = false;
        readHigh_ = !readHigh_;
    }
    return value;
}

void Pit::writePort(uint16_t port, uint8_t value) {
    if (port == controlPort) {
        if ((value >> 6) != 0) return;  // only channel 0 is modelled
        uint8_t access = (value >> 4) & 3;
        if (access == 0) {
            latch_ = currentCount();
            latched_ = true;
            readHigh_ = false;
            return;
        }
        // Must be sampled before mode_ and stopped_ change, because outputHigh() depends on both.
        bool wasHigh = outputHigh();
        access_ = access;
        mode_ = (value >> 1) & 7;
        if (mode_ >= 6) mode_ -= 4;  // 6 and 7 are modes 2 and 3
        stopped_ = true;
        machine_.scheduler().cancel(slot_);
        if (!wasHigh && (mode_ == 2 || mode_ == 3)) {
            machine_.pic().raise(0);
            machine_.noteInterruptChange();
        }
        restartOnLoad_ = true;
        writeHigh_ = false;
        readHigh_ = false;
        return;
    }
    if (port != channel0Port) return;
    uint32_t count;
    if (access_ == 1) {
        count = value;
    } else if (access_ == 2) {
        count = static_cast<uint32_t>(value) << 8;
    } else if (!writeHigh_) {
        // The low byte only waits here, so no period ever runs on a half-written count.
        lowByte_ = value;
        writeHigh_ = true;
        return;
    } else {
        count = lowByte_ | (static_cast<uint32_t>(value) << 8);
        writeHigh_ = false;
    }
    uint32_t divisor = count == 0 ? 65536 : count;
    if (restartOnLoad_) {
        restartOnLoad_ = false;
        stopped_ = false;
        divisor_ = divisor;
        pendingDivisor_ = 0;
        periodStart_ = machine_.now();
        periodTicks_ = 0;
        machine_.scheduler().schedule(slot_, tickTime(1));
    } else {
        pendingDivisor_ = divisor;
    }
}

}  // namespace machine
