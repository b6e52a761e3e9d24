// SPDX-License-Identifier: MIT
// Interrupt handlers and far-call entries of LOADER.EXE. A thunk in start.S
// has saved every register on the interrupted stack and calls dosDispatch with
// that stack's address; the frame's slot word says which routine runs.
//
// Frame layout, from the stack pointer the thunk passes:
//   +0 GS  +2 FS  +4 ES  +6 DS  +8 EDI  +12 ESI  +16 EBP  +20 ESP
//   +24 EBX  +28 EDX  +32 ECX  +36 EAX  +40 slot (32 bits)
//   then, for a driver stub: +44 the block's CS; then IP, CS (and FLAGS).
#include "targets/dos/real_mode.h"
#include "targets/dos/trace.h"
#include "program/driver/fm_driver.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t frameEs = 4, frameDs = 6, frameDi = 8, frameSi = 12, frameBp = 16;
constexpr uint16_t frameBx = 24, frameDx = 28, frameCx = 32, frameAx = 36;
constexpr uint16_t frameSlot = 40, frameBlockSegment = 44;

platform::InterruptHandler isrHandlers[dos::isrSlotCount];

uint16_t frameWord(platform::FarPtr frame, uint16_t at) { return platform::peekWord(platform::farOffset(frame, at)); }

void setFrameWord(platform::FarPtr frame, uint16_t at, uint16_t value) {
    platform::pokeWord(platform::farOffset(frame, at), value);
}

platform::Registers registersOf(platform::FarPtr frame) {
    platform::Registers regs;
    regs.ax = frameWord(frame, frameAx);
    regs.bx = frameWord(frame, frameBx);
    regs.cx = frameWord(frame, frameCx);
    regs.dx = frameWord(frame, frameDx);
    regs.si = frameWord(frame, frameSi);
    regs.di = frameWord(frame, frameDi);
    regs.bp = frameWord(frame, frameBp);
    regs.ds = frameWord(frame, frameDs);
    regs.es = frameWord(frame, frameEs);
    regs.cs = frameWord(frame, frameBlockSegment);
    return regs;
}

// The low 16 bits of each register; the thunk restores the upper halves.
void storeRegisters(platform::FarPtr frame, const platform::Registers& regs) {
    setFrameWord(frame, frameAx, regs.ax);
    setFrameWord(frame, frameBx, regs.bx);
    setFrameWord(frame, frameCx, regs.cx);
    setFrameWord(frame, frameDx, regs.dx);
    setFrameWord(frame, frameSi, regs.si);
    setFrameWord(frame, frameDi, regs.di);
    setFrameWord(frame, frameBp, regs.bp);
    setFrameWord(frame, frameDs, regs.ds);
    setFrameWord(frame, frameEs, regs.es);
}

}  // namespace

extern "C" void dosDispatch(uint32_t frameSegment, uint32_t frameOffset) {
    const platform::FarPtr frame{static_cast<uint16_t>(frameOffset), static_cast<uint16_t>(frameSegment)};
    const uint16_t slot = frameWord(frame, frameSlot);
    if (slot == dos::driverEntrySlot) {
        platform::Registers regs = registersOf(frame);
        driver::fmDriverEntry(regs);
        storeRegisters(frame, regs);
        return;
    }
    // Everything else is an interrupt: it leaves the interrupted code's
    // registers as they were.
    dos::trace::enterInterrupt();
    if (slot < dos::isrSlotCount) {
        isrHandlers[slot]();
    } else if (slot == dos::driverTimerSlot || slot == dos::driverKeyboardSlot) {
        platform::Registers regs = registersOf(frame);
        if (slot == dos::driverTimerSlot) driver::fmDriverTimerInterrupt(regs);
        else driver::fmDriverKeyboardInterrupt(regs);
    }
    dos::trace::leaveInterrupt();
}

namespace platform {

FarPtr interruptHandlerAddress(InterruptHandler handler) {
    uint16_t slot = 0;
    while (slot < dos::isrSlotCount && isrHandlers[slot] != nullptr && isrHandlers[slot] != handler) ++slot;
    // The program has one handler of its own; eight slots leave room.
    if (slot == dos::isrSlotCount) slot = dos::isrSlotCount - 1;
    isrHandlers[slot] = handler;
    const uint32_t entry = reinterpret_cast<uint32_t>(dos::isrSlotBytes * slot + dosIsrSlots);
    return FarPtr{static_cast<uint16_t>(entry), dos::programSegment()};
}

// Taken by the thunk once the handler has returned and every register is
// restored: the chained handler finds the machine as the interrupt left it.
void jumpToHandler(FarPtr target) {
    dosChainOffset = target.offset;
    dosChainSegment = target.segment;
    dosChainPending = 1;
}

}  // namespace platform
