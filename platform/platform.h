// SPDX-License-Identifier: MIT
// The PC platform: the only door from the DOS-side code (loader, display,
// effects, sound, driver) to DOS, the BIOS and the hardware.
//
// Everything here is what a real-mode DOS program reaches with IN/OUT, CLI/STI,
// INT and far pointers. On Linux it is bound to the virtual PC in machine/; the
// same declarations could one day be bound to real hardware.
//
// Only <cstdint> and <cstddef> may be included here: DOS-side code is compiled
// freestanding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A real-mode far address: offset word first, then segment word, the order of an
// interrupt-table entry.
struct FarPtr {
    uint16_t offset;
    uint16_t segment;
};

// Adds to the offset part only; a carry out of the offset is lost, as with a
// 16-bit ADD on the offset register.
constexpr FarPtr farOffset(FarPtr base, uint16_t add) {
    return FarPtr{static_cast<uint16_t>(base.offset + add), base.segment};
}

// The CPU flag bits that BIOS and driver calls use.
constexpr uint16_t flagCarry = 0x0001;
constexpr uint16_t flagZero = 0x0040;
constexpr uint16_t flagInterrupt = 0x0200;

// The registers of an INT or far call, in and out.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t cs = 0;  // set by the machine to the code segment being entered
    uint16_t flags = 0;
};

// --- I/O ports --------------------------------------------------------------
uint8_t portIn(uint16_t port);
void portOut(uint16_t port, uint8_t value);
// OUT DX,AX: the low byte to port, the high byte to port + 1 (index, then data).
void portOutWord(uint16_t port, uint16_t value);
// REP INSB / REP OUTSB: count bytes moved through one port, in order.
void portInString(uint16_t port, uint8_t* buffer, uint16_t count);
void portOutString(uint16_t port, const uint8_t* buffer, uint16_t count);

// --- Interrupt flag ---------------------------------------------------------
void disableInterrupts();           // CLI
void enableInterrupts();            // STI
uint16_t saveFlags();               // PUSHF
void restoreFlags(uint16_t flags);  // POPF: the interrupt flag comes back as saved

// --- Interrupt vectors ------------------------------------------------------
FarPtr readVector(uint8_t vector);
void writeVector(uint8_t vector, FarPtr handler);

// One of our own interrupt handlers. It is entered with interrupts disabled;
// returning from it is the IRET.
using InterruptHandler = void (*)();
// The far address at which the handler can be put into the vector table.
FarPtr interruptHandlerAddress(InterruptHandler handler);
// Passes control to the handler at `target` as if the interrupt had entered it
// directly: same flags, same state. A jump, not a call: the caller returns at
// once afterwards and does nothing more.
void jumpToHandler(FarPtr target);

// --- BIOS and DOS -----------------------------------------------------------
void videoBios(Registers& regs);  // INT 10h
// INT 16h AH=01h: non-zero when a key is waiting; the key stays queued.
uint16_t keyboardPeek();
void dosCall(Registers& regs);  // INT 21h (AH=09h print, 4Ch exit, 48h allocate)

// A far CALL to `target` with these registers; returns with the callee's RETF.
void farCall(FarPtr target, Registers& regs);

// --- Far memory -------------------------------------------------------------
uint8_t peekByte(FarPtr address);
void pokeByte(FarPtr address, uint8_t value);
uint16_t peekWord(FarPtr address);
void pokeWord(FarPtr address, uint16_t value);
// Word-wise copy into far memory (REP MOVSW): count words in ascending order.
void copyWordsToFar(FarPtr destination, const void* source, uint16_t count);
void copyToFar(FarPtr destination, const void* source, uint16_t count);
void copyFromFar(void* destination, FarPtr source, uint16_t count);
// The far address at which one of the program's own static objects lies.
// A const object lies in read-only memory: it may be read through the far
// address but never written.
FarPtr farAddressOf(void* object, uint32_t size);
FarPtr farAddressOf(const void* object, uint32_t size);

// --- Time -------------------------------------------------------------------
// An empty countdown loop of `passes` passes (MOV CX,n / LOOP $).
void delayLoop(uint16_t passes);

}  // namespace platform
