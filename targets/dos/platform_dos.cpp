// SPDX-License-Identifier: MIT
// The PC platform on real hardware: port instructions, CLI/STI, software
// interrupts and far pointers. Far memory is reached through FS, which every
// interrupt thunk saves and restores, so an interrupt between loading FS and
// the access cannot send the access elsewhere.
#include "targets/dos/real_mode.h"
#include "targets/dos/trace.h"
#include "platform/platform.h"

namespace platform {

uint8_t portIn(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void portOut(uint16_t port, uint8_t value) {
    dos::trace::portOut(port, value);
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

void portOutWord(uint16_t port, uint16_t value) {
    dos::trace::portOutWord(port, value);
    asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}

void portInString(uint16_t port, uint8_t* buffer, uint16_t count) {
    uint32_t destination = reinterpret_cast<uint32_t>(buffer);
    uint32_t n = count;
    asm volatile("addr32 rep insb" : "+D"(destination), "+c"(n) : "d"(port) : "memory");
}

void portOutString(uint16_t port, const uint8_t* buffer, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) dos::trace::portOut(port, buffer[i]);
    uint32_t source = reinterpret_cast<uint32_t>(buffer);
    uint32_t n = count;
    asm volatile("addr32 rep outsb" : "+S"(source), "+c"(n) : "d"(port) : "memory");
}

void disableInterrupts() { asm volatile("cli" : : : "memory"); }
void enableInterrupts() {
    asm volatile("sti" : : : "memory");
    dos::trace::safePoint();
}

uint16_t saveFlags() {
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %0" : "=r"(flags) : : "memory");
    return flags;
}

void restoreFlags(uint16_t flags) {
    asm volatile("pushw %0\n\tpopfw" : : "r"(flags) : "memory", "cc");
    dos::trace::safePoint();
}

uint8_t peekByte(FarPtr address) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(address.segment), "r"(uint32_t{address.offset})
                 : "memory");
    return value;
}

void pokeByte(FarPtr address, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(address.segment), "r"(uint32_t{address.offset}), "q"(value)
                 : "memory");
}

// A word at offset 0xFFFF would straddle the segment: the two bytes are taken
// one by one, the second at offset 0 as on an 8086.
uint16_t peekWord(FarPtr address) {
    return static_cast<uint16_t>(peekByte(address) | peekByte(farOffset(address, 1)) << 8);
}

void pokeWord(FarPtr address, uint16_t value) {
    pokeByte(address, static_cast<uint8_t>(value));
    pokeByte(farOffset(address, 1), static_cast<uint8_t>(value >> 8));
}

void copyWordsToFar(FarPtr destination, const void* source, uint16_t count) {
    uint32_t from = reinterpret_cast<uint32_t>(source);
    uint32_t to = destination.offset;
    uint32_t n = count;
    asm volatile("movw %w3, %%es\n\taddr32 rep movsw\n\tpushw %%ds\n\tpopw %%es"
                 : "+S"(from), "+D"(to), "+c"(n)
                 : "r"(destination.segment)
                 : "memory");
}

void copyToFar(FarPtr destination, const void* source, uint16_t count) {
    uint32_t from = reinterpret_cast<uint32_t>(source);
    uint32_t to = destination.offset;
    uint32_t n = count;
    asm volatile("movw %w3, %%es\n\taddr32 rep movsb\n\tpushw %%ds\n\tpopw %%es"
                 : "+S"(from), "+D"(to), "+c"(n)
                 : "r"(destination.segment)
                 : "memory");
}

void copyFromFar(void* destination, FarPtr source, uint16_t count) {
    uint32_t from = source.offset;
    uint32_t to = reinterpret_cast<uint32_t>(destination);
    uint32_t n = count;
    asm volatile("movw %w3, %%fs\n\taddr32 rep movsb %%fs:(%%esi), %%es:(%%edi)"
                 : "+S"(from), "+D"(to), "+c"(n)
                 : "r"(source.segment)
                 : "memory");
}

// The object's linear address as segment:offset with the smallest offset, so
// that the whole object lies within the segment.
FarPtr farAddressOf(const void* object, uint32_t) {
    uint32_t linear = uint32_t{dos::programSegment()} * 16 + reinterpret_cast<uint32_t>(object);
    return FarPtr{static_cast<uint16_t>(linear & 0x0F), static_cast<uint16_t>(linear >> 4)};
}

// Real memory has no read-only part: a const object is simply not written.
FarPtr farAddressOf(void* object, uint32_t size) { return farAddressOf(static_cast<const void*>(object), size); }

FarPtr readVector(uint8_t vector) {
    FarPtr entry{static_cast<uint16_t>(vector * 4), 0};
    return FarPtr{peekWord(entry), peekWord(farOffset(entry, 2))};
}

void writeVector(uint8_t vector, FarPtr handler) {
    dos::trace::vectorWrite(vector, handler);
    FarPtr entry{static_cast<uint16_t>(vector * 4), 0};
    pokeWord(entry, handler.offset);
    pokeWord(farOffset(entry, 2), handler.segment);
}

void videoBios(Registers& regs) {
    dos::trace::interruptCall(0x10, regs);
    dosInterrupt10(&regs);
}

uint16_t keyboardPeek() {
    Registers regs;
    regs.ax = 0x0100;
    dos::trace::interruptCall(0x16, regs);
    dosInterrupt16(&regs);
    return (regs.flags & flagZero) ? 0 : (regs.ax == 0 ? 1 : regs.ax);
}

void dosCall(Registers& regs) {
    dos::trace::interruptCall(0x21, regs);
    if ((regs.ax >> 8) == 0x4C) dos::trace::finish();
    dosInterrupt21(&regs);
}

void farCall(FarPtr target, Registers& regs) {
    dos::trace::farCall(target, regs);
    dos::trace::enterFarCall();
    dosFarCall(&target, &regs);
    dos::trace::leaveFarCall();
}

void delayLoop(uint16_t passes) { dosDelayLoop(passes); }

}  // namespace platform
