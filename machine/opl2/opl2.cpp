// SPDX-License-Identifier: MIT
#include "machine/opl2/opl2.h"

#include <cstddef>
#include <initializer_list>

namespace machine {
namespace {
//  register 0x01   bit 5 WSE: the waveform registers take effect; else sine
constexpr uint8_t testRegister = 0x01;
constexpr uint8_t waveformSelectEnable = 0x20;
//  registers 0x02, 0x03   timer 1 and timer 2 presets (count up to 255)
constexpr uint8_t timer1Preset = 0x02;
constexpr uint8_t timer2Preset = 0x03;
//  register 0x04   bit 7 reset IRQ and flags (other bits ignored),
//                  bit 6 mask timer 1, bit 5 mask timer 2,
//                  bit 1 start timer 2, bit 0 start timer 1
constexpr uint8_t timerControl = 0x04;
constexpr uint8_t controlResetFlags = 0x80;
constexpr uint8_t controlMask1 = 0x40;
constexpr uint8_t controlMask2 = 0x20;
constexpr uint8_t controlStart2 = 0x02;
constexpr uint8_t controlStart1 = 0x01;
//  registers 0xE0-0xF5   waveform select per operator
constexpr uint8_t firstWaveform = 0xE0;
constexpr uint8_t lastWaveform = 0xF5;

constexpr uint8_t statusIrq = 0x80;
constexpr uint8_t statusTimer1 = 0x40;
constexpr uint8_t statusTimer2 = 0x20;
constexpr uint8_t statusOpl2Id = 0x06;

bool isWaveform(uint8_t reg) { return reg >= firstWaveform && reg <= lastWaveform; }
// Registers the synthesis core never gets: the test register and the timers
// are the chip boundary's own.
bool isBoundaryOnly(uint8_t reg) {
    return reg == testRegister || reg == timer1Preset || reg == timer2Preset || reg == timerControl;
}

Nanoseconds periodOf(uint8_t preset, Nanoseconds stepNs) { return (256 - Nanoseconds{preset}) * stepNs; }
}  // namespace

void Opl2::settle(Timer& timer, Nanoseconds now) {
    // The mask is the same since the last settle, so every overflow up to now
    // either set the flag or was masked.
    if (!timer.running || now < timer.nextOverflow) return;
    Nanoseconds overflows = (now - timer.nextOverflow) / timer.period + 1;
    if (!timer.masked) timer.flag = true;
    timer.nextOverflow += overflows * timer.period;
}

uint8_t Opl2::statusNow() const {
    uint8_t status = statusOpl2Id;
    if (timer1_.flag) status |= statusTimer1;
    if (timer2_.flag) status |= statusTimer2;
    if (timer1_.flag || timer2_.flag) status |= statusIrq;
    return status;
}

uint8_t Opl2::readStatus(Nanoseconds now) {
    settle(timer1_, now);
    settle(timer2_, now);
    return statusNow();
}

void Opl2::writeTimerControl(uint8_t value, Nanoseconds now) {
    settle(timer1_, now);
    settle(timer2_, now);
    if (value & controlResetFlags) {
        timer1_.flag = timer2_.flag = false;
        return;
    }
    // As in DOSBox: masking a timer also clears its flag; stopping keeps it.
    timer1_.masked = (value & controlMask1) != 0;
    timer2_.masked = (value & controlMask2) != 0;
    if (timer1_.masked) timer1_.flag = false;
    if (timer2_.masked) timer2_.flag = false;
    struct Start {
        Timer& timer;
        uint8_t bit;
        uint8_t preset;
    };
    for (Start s : {Start{timer1_, controlStart1, registers_[timer1Preset]},
                    Start{timer2_, controlStart2, registers_[timer2Preset]}}) {
        bool start = (value & s.bit) != 0;
        if (start && !s.timer.running) {
            // A start loads the counter from its preset.
            s.timer.period = periodOf(s.preset, s.timer.stepNs);
            s.timer.nextOverflow = now + s.timer.period;
        }
        s.timer.running = start;
    }
}

void Opl2::checkBusy(Nanoseconds now, Nanoseconds busyFor) {
    if (now < busyUntil_) ++earlyWrites_;
    busyUntil_ = now + busyFor;
}

void Opl2::writeIndex(uint8_t index, Nanoseconds now) {
    checkBusy(now, indexBusyNs);
    index_ = index;
}

void Opl2::writeData(uint8_t value, Nanoseconds now) {
    checkBusy(now, dataBusyNs);
    const uint8_t reg = index_;
    const uint8_t before = registers_[reg];
    registers_[reg] = value;
    switch (reg) {
        case timer1Preset:
        case timer2Preset: {
            // The running count goes on to its overflow; the reload after it
            // takes the new preset.
            Timer& timer = reg == timer1Preset ? timer1_ : timer2_;
            settle(timer, now);
            timer.period = periodOf(value, timer.stepNs);
            return;
        }
        case timerControl: writeTimerControl(value, now); return;
        default: break;
    }
    if (reg == testRegister) {
        // The test bits are not passed on: nothing they do can be heard.
        // WSE gates the waveform registers on an OPL2; the OPL3 core has no
        // such gate, so it gets the stored waveforms while WSE is set and
        // sine (0) while it is clear.
        if ((before ^ value) & waveformSelectEnable) {
            bool enabled = (value & waveformSelectEnable) != 0;
            for (int w = firstWaveform; w <= lastWaveform; ++w) {
                auto r = static_cast<uint8_t>(w);
                forward(r, enabled ? registers_[r] : 0, now);
            }
        }
        return;
    }
    if (isWaveform(reg)) {
        if (registers_[testRegister] & waveformSelectEnable) forward(reg, value, now);
        return;
    }
    forward(reg, value, now);
}

// What the synthesis core must hold for `reg` to sound as the chip does now.
uint8_t Opl2::heardValue(uint8_t reg) const {
    if (isWaveform(reg) && !(registers_[testRegister] & waveformSelectEnable)) return 0;
    return registers_[reg];
}

void Opl2::setSynthesis(bool on, Nanoseconds now) {
    if (on == synthesising_) return;
    synthesising_ = on;
    if (!on) {
        // The queued writes reach the core unheard, so that it holds what
        // synthRegisters_ says it holds.
        for (const StampedWrite& w : pending_) synth_.write(w.reg, w.value);
        pending_.clear();
        pending_.shrink_to_fit();
        return;
    }
    // The core still holds what it had when synthesis stopped; the samples
    // in between were never wanted, so rendering resumes at the present.
    renderedSamples_ = sampleAt(now);
    for (int r = 0; r < 256; ++r) {
        auto reg = static_cast<uint8_t>(r);
        if (!isBoundaryOnly(reg)) forward(reg, heardValue(reg), now);
    }
}

void Opl2::forward(uint8_t reg, uint8_t value, Nanoseconds now) {
    if (!synthesising_) return;
    // Rewriting a register's value changes nothing on the chip; the core
    // queues each write a couple of samples behind the one before, so a
    // write that changes nothing is not sent to delay the ones that do.
    if (synthRegisters_[reg] == value) return;
    synthRegisters_[reg] = value;
    pending_.push_back(StampedWrite{sampleAt(now), reg, value});
}

void Opl2::renderUntil(uint64_t endSample, std::vector<int16_t>& out) {
    if (!synthesising_) return;
    size_t applied = 0;
    for (; applied < pending_.size(); ++applied) {
        const StampedWrite& w = pending_[applied];
        if (w.sample >= endSample) break;
        if (w.sample > renderedSamples_) {
            synth_.render(static_cast<size_t>(w.sample - renderedSamples_), out);
            renderedSamples_ = w.sample;
        }
        synth_.write(w.reg, w.value);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
    if (endSample > renderedSamples_) {
        synth_.render(static_cast<size_t>(endSample - renderedSamples_), out);
        renderedSamples_ = endSample;
    }
}

}  // namespace machine
