// SPDX-License-Identifier: MIT
// The virtual PC: one clock, memory, the interrupt flag and vector table, the
// PIC and PIT, and the devices, built from a MachineConfig. Each test builds a
// fresh one; nothing here is global.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "machine/clock.h"
#include "machine/config.h"
#include "machine/memory.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/port_bus.h"
#include "machine/scheduler.h"
#include "machine/trace.h"
#include "platform/platform.h"

namespace machine {

class Vga;
class Keyboard;
class SoundBlaster;
class Dos;
class TimerBios;

class Machine {
public:
    using NativeCode = std::function<void(platform::Registers&)>;

    explicit Machine(const MachineConfig& config = MachineConfig{});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    const CpuProfile& cpu() const { return *config_.cpu; }
    Nanoseconds now() const { return now_; }

    Memory& memory() { return memory_; }
    PortBus& ports() { return ports_; }
    Scheduler& scheduler() { return scheduler_; }
    Pic& pic() { return pic_; }
    Pit& pit() { return *pit_; }
    Vga& vga() { return *vga_; }
    Keyboard& keyboard() { return *keyboard_; }
    SoundBlaster& soundBlaster() { return *soundBlaster_; }
    Dos& dos() { return *dos_; }
    Trace& trace() { return trace_; }

    // --- Time ---------------------------------------------------------------
    // Moves the clock on by `ns`, running every device event that falls due on
    // the way and delivering interrupts while the interrupt flag is set.
    // Each event runs at its own due time, so a device sees the clock at the
    // moment its event falls due.
    void spend(Nanoseconds ns) {
        Nanoseconds target = now_ + ns;
        if (target >= scheduler_.nextTime() || checkInterrupts_) {
            catchUp(target);
        } else {
            now_ = target;
        }
    }
    // The CPU halts with interrupts enabled until `time` (DOS waiting at its
    // prompt before the program starts).
    void idleUntil(Nanoseconds time);

    // --- The CPU's accesses, charged and traced -----------------------------
    uint8_t in(uint16_t port) {
        spend(config_.cpu->portAccessNs);
        uint8_t value = port == lastRead_.port && now_ < lastRead_.stableUntil ? lastRead_.value : readThroughBus(port);
        if (trace_.enabled()) trace_.portIn(now_, port, value);
        return value;
    }
    void out(uint16_t port, uint8_t value);
    void outWord(uint16_t port, uint16_t value);
    uint8_t readByte(uint32_t linear) {
        spend(memory_.isVideo(linear) ? config_.cpu->videoAccessNs : config_.cpu->memoryAccessNs);
        return memory_.read8(linear);
    }
    void writeByte(uint32_t linear, uint8_t value) {
        spend(memory_.isVideo(linear) ? config_.cpu->videoAccessNs : config_.cpu->memoryAccessNs);
        memory_.write8(linear, value);
    }

    // --- Flags and vectors ---------------------------------------------------
    bool interruptFlag() const { return (flags_ & platform::flagInterrupt) != 0; }
    void setInterruptFlag(bool on);
    uint16_t flags() const { return flags_; }
    void setFlags(uint16_t flags);
    platform::FarPtr vector(uint8_t number) const;
    void setVector(uint8_t number, platform::FarPtr handler);  // traced

    // --- Entering code --------------------------------------------------------
    // INT n from the program: through the vector table, like the CPU.
    // `traced` is false for the BIOS's own calls (the timer tick's INT 1Ch).
    void softwareInterrupt(uint8_t vector, platform::Registers& regs, bool traced = true);
    // CALL FAR: runs the code at target, which returns with RETF.
    void farCall(platform::FarPtr target, platform::Registers& regs);
    // JMP FAR from inside an interrupt handler: the target finishes the
    // interrupt (its IRET is the handler's).
    void jumpTo(platform::FarPtr target, platform::Registers& regs);
    // Registers of the interrupt now being handled (what a handler found).
    platform::Registers& interruptRegisters();

    // --- Native code ----------------------------------------------------------
    uint16_t addCallback(NativeCode code);
    void setCallback(uint16_t id, NativeCode code);
    // Writes an entry stub for callback `id` at `linear`.
    void writeStub(uint32_t linear, uint16_t id, bool iret);
    // A BIOS service: a stub in ROM and vector `number` pointing at it.
    platform::FarPtr installBiosHandler(uint8_t number, NativeCode code);
    // A stub in ROM for a routine the BIOS reaches by address (not a vector).
    platform::FarPtr addBiosRoutine(NativeCode code);

    // --- Front end ------------------------------------------------------------
    // Called at the start of every vertical retrace, when a monitor would
    // have received the whole frame.
    std::function<void()> onRetrace;
    // Bytes the program writes to standard output (DOS AH=09h).
    std::function<void(const uint8_t* bytes, size_t count)> onStandardOutput;
    // Asks the machine to stop at its next operation (throws MachineStopped).
    void requestStop() {
        stopRequested_ = true;
        checkInterrupts_ = true;
    }

    // Called by devices when something may have become deliverable.
    void noteInterruptChange() { checkInterrupts_ = true; }
    // Called by a device whose last port answer may have changed other than
    // by time passing (see PortDevice::answerStableUntil).
    void forgetPortAnswer() { lastRead_.stableUntil = 0; }

private:
    void catchUp(Nanoseconds target);
    uint8_t readThroughBus(uint16_t port);
    void deliverInterrupts();
    [[noreturn]] void starved(int irq);
    void runNative(platform::FarPtr target, platform::Registers& regs, const char* how);
    void boot();

    // The last port read and how long its device promised the answer stays
    // the same. A busy wait reads one port thousands of times in a row; the
    // repeats within the promise are answered from here, at the same cost in
    // virtual time, without the trip through the bus to the device. Anything
    // other than time passing forgets it: every other port access, device
    // event, interrupt and entry into native code.
    struct LastRead {
        uint16_t port = 0;
        uint8_t value = 0;
        Nanoseconds stableUntil = 0;
    };

    MachineConfig config_;
    LastRead lastRead_;
    Nanoseconds now_ = 0;
    uint16_t flags_ = 0x0002;
    bool checkInterrupts_ = false;
    bool stopRequested_ = false;
    bool delivering_ = false;  // inside the outermost deliverInterrupts
    static constexpr Nanoseconds starvationLimitNs = nsPerSecond;
    static constexpr uint32_t starvationRun = 16;  // interrupts back to back before the limit applies
    int interruptDepth_ = 0;
    std::deque<platform::Registers> interruptRegs_;  // references stay valid as it grows

    Memory memory_;
    PortBus ports_;
    Scheduler scheduler_;
    Pic pic_;
    Trace trace_;
    std::vector<NativeCode> callbacks_;
    uint16_t nextDynamicCallback_ = 1;
    uint32_t nextRomStub_ = biosRomStart + 0x1000;

    std::unique_ptr<Pit> pit_;
    std::unique_ptr<TimerBios> timerBios_;
    std::unique_ptr<Vga> vga_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<SoundBlaster> soundBlaster_;
    std::unique_ptr<Dos> dos_;
};

}  // namespace machine
