// SPDX-License-Identifier: MIT
#include "machine/machine.h"

#include <cstdio>
#include <string>

#include "machine/dos.h"
#include "machine/errors.h"
#include "machine/keyboard/keyboard.h"
#include "machine/native_code.h"
#include "machine/sound/sound_blaster.h"
#include "machine/timer_bios.h"
#include "machine/vga/vga.h"

namespace machine {
namespace {
constexpr int maxInterruptDepth = 64;
constexpr uint32_t defaultIretStub = biosRomStart + 0xFF53;  // where PC BIOSes keep a lone IRET

std::string farText(platform::FarPtr p) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
    return text;
}
}  // namespace

Machine::Machine(const MachineConfig& config) : config_(config) {
    if (config_.cpu == nullptr) config_.cpu = &cpuProfile486();
    callbacks_.resize(firstFixedCallback);
    boot();
}

Machine::~Machine() = default;

void Machine::boot() {
    uint8_t* ram = memory_.raw();
    // Every vector starts at a lone IRET in ROM, as after POST.
    ram[defaultIretStub] = opcodeIret;
    for (int v = 0; v < 256; ++v) {
        memory_.write16(static_cast<uint32_t>(v) * 4, static_cast<uint16_t>(defaultIretStub - biosRomStart));
        memory_.write16(static_cast<uint32_t>(v) * 4 + 2, 0xF000);
    }
    ports_.map(Pic::commandPort, Pic::maskPort, &pic_);
    pic_.reset();
    pit_ = std::make_unique<Pit>(*this);
    pit_->reset();
    timerBios_ = std::make_unique<TimerBios>(*this);
    vga_ = std::make_unique<Vga>(*this, config_.video);
    keyboard_ = std::make_unique<Keyboard>(*this);
    soundBlaster_ = std::make_unique<SoundBlaster>(*this, config_.sound);
    dos_ = std::make_unique<Dos>(*this);
    flags_ = 0x0002 | platform::flagInterrupt;
}

void Machine::catchUp(Nanoseconds target) {
    forgetPortAnswer();  // events and interrupts run device and handler code
    checkInterrupts_ = false;
    if (stopRequested_) {
        stopRequested_ = false;
        throw MachineStopped{};
    }
    deliverInterrupts();
    while (scheduler_.nextTime() <= target) {
        Nanoseconds due = scheduler_.nextTime();
        if (due > now_) now_ = due;
        scheduler_.runOne(due);
        deliverInterrupts();
    }
    if (now_ < target) now_ = target;
}

void Machine::idleUntil(Nanoseconds time) {
    bool saved = interruptFlag();
    setInterruptFlag(true);
    while (now_ < time) {
        Nanoseconds next = scheduler_.nextTime();
        Nanoseconds until = next < time ? next : time;
        spend(until > now_ ? until - now_ : 0);
    }
    setInterruptFlag(saved);
}

void Machine::deliverInterrupts() {
    // The outermost delivery holds up the program. When its handlers take
    // longer than the interrupts' period (a timer reprogrammed faster than its
    // handler can run), the next request is always waiting by the time the
    // last handler returns and the program never runs again: on a real PC the
    // machine would hang there. That is a fault of the run, said once it has
    // lasted a virtual second over a run of interrupts, not a host that spins
    // for ever. (One long handler, such as the keyboard BIOS holding the
    // machine in Pause, is not that: it lets the interrupts it enabled run
    // inside it, and only a few can be waiting when it returns.)
    const bool outermost = !delivering_;
    const Nanoseconds since = now_;
    uint32_t delivered = 0;
    struct Delivering {
        bool& flag;
        bool outer;
        ~Delivering() {
            if (outer) flag = false;
        }
    } delivering{delivering_, outermost};
    delivering_ = true;
    while (interruptFlag()) {
        int irq = pic_.deliverable();
        if (irq < 0) return;
        if (outermost && ++delivered > starvationRun && now_ - since > starvationLimitNs) starved(irq);
        uint8_t vec = pic_.acknowledge(irq);
        if (trace_.enabled()) trace_.irq(now_, irq);
        platform::Registers regs;
        uint16_t saved = flags_;
        flags_ &= static_cast<uint16_t>(~platform::flagInterrupt);
        now_ += config_.cpu->interruptNs;
        runNative(vector(vec), regs, "interrupt");
        flags_ = saved;  // IRET
        if (trace_.enabled()) trace_.note(now_, "iret");
    }
}

void Machine::starved(int irq) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "for a whole virtual second the CPU ran nothing but interrupt handlers: IRQ %d was requested again "
                  "before its handler returned each time (PIT channel 0 at %.0f Hz), so the program could not run",
                  irq, static_cast<double>(Pit::inputClockHz) / pit_->channel0Divisor());
    throw MachineFault(text);
}

void Machine::setInterruptFlag(bool on) {
    if (on) {
        flags_ |= platform::flagInterrupt;
        checkInterrupts_ = true;
    } else {
        flags_ &= static_cast<uint16_t>(~platform::flagInterrupt);
    }
}

void Machine::setFlags(uint16_t flags) {
    flags_ = static_cast<uint16_t>(flags | 0x0002);
    if (interruptFlag()) checkInterrupts_ = true;
}

uint8_t Machine::readThroughBus(uint16_t port) {
    uint8_t value = ports_.read(port);
    lastRead_ = LastRead{port, value, ports_.answerStableUntil(port)};
    return value;
}

void Machine::out(uint16_t port, uint8_t value) {
    forgetPortAnswer();
    spend(config_.cpu->portAccessNs);
    if (trace_.enabled()) trace_.portOut(now_, port, value);
    ports_.write(port, value);
    checkInterrupts_ = true;
}

void Machine::outWord(uint16_t port, uint16_t value) {
    // The ISA bus splits a word OUT to an 8-bit device into two byte cycles,
    // low byte to the port first, then the high byte to port + 1.
    forgetPortAnswer();
    spend(2 * config_.cpu->portAccessNs);
    if (trace_.enabled()) trace_.portOutWord(now_, port, value);
    ports_.write(port, static_cast<uint8_t>(value));
    ports_.write(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    checkInterrupts_ = true;
}

platform::FarPtr Machine::vector(uint8_t number) const {
    uint32_t at = static_cast<uint32_t>(number) * 4;
    return platform::FarPtr{memory_.read16(at), memory_.read16(at + 2)};
}

void Machine::setVector(uint8_t number, platform::FarPtr handler) {
    uint32_t at = static_cast<uint32_t>(number) * 4;
    spend(2 * config_.cpu->memoryAccessNs);
    memory_.write16(at, handler.offset);
    memory_.write16(at + 2, handler.segment);
    if (trace_.enabled()) trace_.vectorWrite(now_, number, handler);
}

void Machine::softwareInterrupt(uint8_t number, platform::Registers& regs, bool traced) {
    spend(config_.cpu->biosCallNs);
    if (traced && trace_.enabled()) trace_.interruptCall(now_, number, regs);
    uint16_t saved = flags_;
    flags_ &= static_cast<uint16_t>(~platform::flagInterrupt);
    runNative(vector(number), regs, "INT");
    // IRET restores the caller's interrupt flag; the service's result flags
    // (carry, zero) travel in regs.flags.
    flags_ = static_cast<uint16_t>((saved & platform::flagInterrupt) | (flags_ & ~platform::flagInterrupt));
    if (interruptFlag()) checkInterrupts_ = true;
}

void Machine::farCall(platform::FarPtr target, platform::Registers& regs) {
    spend(config_.cpu->biosCallNs);
    if (trace_.enabled()) trace_.farCall(now_, target, regs);
    runNative(target, regs, "far call");
}

void Machine::jumpTo(platform::FarPtr target, platform::Registers& regs) { runNative(target, regs, "jump"); }

platform::Registers& Machine::interruptRegisters() {
    if (interruptRegs_.empty()) interruptRegs_.emplace_back();
    return interruptRegs_.back();
}

void Machine::runNative(platform::FarPtr target, platform::Registers& regs, const char* how) {
    forgetPortAnswer();  // the BIOS and the driver reach devices directly
    platform::FarPtr at = target;
    for (int hop = 0; hop < 4; ++hop) {
        uint32_t linear = linearAddress(at.segment, at.offset);
        uint8_t op = memory_.read8(linear);
        if (op == opcodeIret || op == opcodeRetf) return;  // a lone IRET or RETF: nothing to do
        if (op == opcodeNearJump) {
            auto rel = static_cast<uint16_t>(memory_.read16(linear + 1));
            at.offset = static_cast<uint16_t>(at.offset + 3 + rel);
            continue;
        }
        if (op == opcodeShortJump) {
            auto rel = static_cast<int8_t>(memory_.read8(linear + 1));
            at.offset = static_cast<uint16_t>(at.offset + 2 + rel);
            continue;
        }
        if (op == nativeStubOpcode && memory_.read8(linear + 1) == nativeStubModrm) {
            uint16_t id = memory_.read16(linear + 2);
            const NativeCode* code = nullptr;
            if (id < callbacks_.size() && callbacks_[id]) code = &callbacks_[id];
            if (code == nullptr) break;
            if (++interruptDepth_ > maxInterruptDepth) {
                interruptDepth_ = 0;
                throw MachineFault("code nested more than 64 deep at " + farText(at) +
                                   " (a handler that calls itself)");
            }
            regs.cs = at.segment;
            interruptRegs_.push_back(regs);
            struct Leave {
                Machine& m;
                ~Leave() {
                    m.forgetPortAnswer();
                    m.interruptRegs_.pop_back();
                    --m.interruptDepth_;
                }
            } leave{*this};
            NativeCode local = *code;  // the routine may replace its own callback
            local(regs);
            return;
        }
        break;
    }
    throw MachineFault(std::string("the CPU was sent (") + how + ") to " + farText(target) + ", where no code lives");
}

uint16_t Machine::addCallback(NativeCode code) {
    uint16_t id = nextDynamicCallback_++;
    if (id >= firstFixedCallback) throw MachineFault("too many native routines");
    callbacks_[id] = std::move(code);
    return id;
}

void Machine::setCallback(uint16_t id, NativeCode code) {
    if (id >= callbacks_.size()) callbacks_.resize(static_cast<size_t>(id) + 1);
    callbacks_[id] = std::move(code);
}

void Machine::writeStub(uint32_t linear, uint16_t id, bool iret) {
    uint8_t* ram = memory_.raw();
    ram[linear] = nativeStubOpcode;
    ram[linear + 1] = nativeStubModrm;
    ram[linear + 2] = static_cast<uint8_t>(id);
    ram[linear + 3] = static_cast<uint8_t>(id >> 8);
    ram[linear + 4] = iret ? opcodeIret : opcodeRetf;
}

platform::FarPtr Machine::addBiosRoutine(NativeCode code) {
    uint16_t id = addCallback(std::move(code));
    uint32_t linear = nextRomStub_;
    nextRomStub_ += nativeStubSpacing;
    writeStub(linear, id, true);
    return platform::FarPtr{static_cast<uint16_t>(linear - biosRomStart), 0xF000};
}

platform::FarPtr Machine::installBiosHandler(uint8_t number, NativeCode code) {
    platform::FarPtr at = addBiosRoutine(std::move(code));
    uint32_t v = static_cast<uint32_t>(number) * 4;
    memory_.write16(v, at.offset);
    memory_.write16(v + 2, at.segment);
    return at;
}

}  // namespace machine
