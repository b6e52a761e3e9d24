// SPDX-License-Identifier: MIT
#include "machine/binding/machine_binding.h"

#include "machine/errors.h"
#include "machine/memory.h"
#include "machine/native_code.h"

namespace platform {
namespace {
// Carries out the platform operations on the virtual machine. Far pointers become linear addresses
// here, and word and block copies come down to single readByte and writeByte calls on the machine.
// Handlers and program objects go the other way: interruptHandlerAddress and farAddressOf give
// them an address inside the machine's memory, and both throw MachineFault when there is no room.
uint32_t linear(FarPtr p) { return machine::linearAddress(p.segment, p.offset); }
}  // namespace

void MachineBackend::portInString(uint16_t port, uint8_t* buffer, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) buffer[i] = machine_.in(port);
}

void MachineBackend::portOutString(uint16_t port, const uint8_t* buffer, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) machine_.out(port, buffer[i]);
}

void MachineBackend::disableInterrupts() {
    // The cost is spent before the flag is cleared, so this time still passes under the old flag;
    // enableInterrupts sets the flag first and spends under the new one.
    machine_.spend(machine_.cpu().memoryAccessNs);
    machine_.setInterruptFlag(false);
}

void MachineBackend::enableInterrupts() {
    machine_.setInterruptFlag(true);
    machine_.spend(machine_.cpu().memoryAccessNs);
}

uint16_t MachineBackend::saveFlags() {
    machine_.spend(machine_.cpu().memoryAccessNs);
    return machine_.flags();
}

void MachineBackend::restoreFlags(uint16_t flags) {
    machine_.setFlags(flags);
    machine_.spend(machine_.cpu().memoryAccessNs);
}

FarPtr MachineBackend::readVector(uint8_t vector) {
    // Two accesses, because a vector is an offset word and a segment word.
    machine_.spend(2 * machine_.cpu().memoryAccessNs);
    return machine_.vector(vector);
}

FarPtr MachineBackend::interruptHandlerAddress(InterruptHandler handler) {
    auto found = handlers_.find(handler);
    // A handler asked for again gets its first address back and uses up no further stub.
    if (found != handlers_.end()) return found->second;
    // The whole stub must end by programCodeEnd. Testing this before addCallback means a refused
    // handler leaves no callback registered.
    if (nextStub_ + machine::nativeStubSize > machine::programCodeEnd) {
        throw machine::MachineFault("the program's code area is full of handler stubs");
    }
    uint16_t id = machine_.addCallback([handler](Registers&) { handler(); });
    machine_.writeStub(nextStub_, id, true);
    // Stubs share one segment and differ in offset: the first handler gets offset 0, the second
    // nativeStubSpacing.
    FarPtr at{static_cast<uint16_t>(nextStub_ - machine::programCodeStart),
              static_cast<uint16_t>(machine::programCodeStart >> 4)};
    nextStub_ += machine::nativeStubSpacing;
    handlers_.emplace(handler, at);
    return at;
}

void MachineBackend::jumpToHandler(FarPtr target) { machine_.jumpTo(target, machine_.interruptRegisters()); }

uint16_t MachineBackend::keyboardPeek() {
    Registers regs;
    // AH=01h of INT 16h only looks, so a waiting key stays in the buffer; its code, returned in
    // AX, is dropped here.
    regs.ax = 0x0100;
    machine_.softwareInterrupt(0x16, regs);
    // ZF clear: a key is waiting.
    return (regs.flags & flagZero) ? 0 : 1;
}

uint8_t MachineBackend::peekByte(FarPtr address) { return machine_.readByte(linear(address)); }

void MachineBackend::pokeByte(FarPtr address, uint8_t value) { machine_.writeByte(linear(address), value); }

uint16_t MachineBackend::peekWord(FarPtr address) {
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    uint8_t lo = machine_.readByte(linear(address));
    uint8_t hi = machine_.readByte(linear(farOffset(address, 1)));
    return static_cast<uint16_t>(lo | (hi << 8));
}

void MachineBackend::pokeWord(FarPtr address, uint16_t value) {
    machine_.writeByte(linear(address), static_cast<uint8_t>(value));
    machine_.writeByte(linear(farOffset(address, 1)), static_cast<uint8_t>(value >> 8));
}

void MachineBackend::copyWordsToFar(FarPtr destination, const void* source, uint16_t count) {
    // count is in words, so the source must hold twice as many bytes. Joining them bytewise keeps
    // their order on any host and needs no alignment.
    const auto* bytes = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i) {
        pokeWord(farOffset(destination, static_cast<uint16_t>(2 * i)),
                 static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
}

void MachineBackend::copyToFar(FarPtr destination, const void* source, uint16_t count) {
    const auto* bytes = static_cast<const uint8_t*>(source);
    for (uint16_t i = 0; i < count; ++i) pokeByte(farOffset(destination, i), bytes[i]);
}

void MachineBackend::copyFromFar(void* destination, FarPtr source, uint16_t count) {
    auto* bytes = static_cast<uint8_t*>(destination);
    for (uint16_t i = 0; i < count; ++i) bytes[i] = peekByte(farOffset(source, i));
}

FarPtr MachineBackend::farAddressOf(const void* object, uint32_t size, bool writable) {
    machine::Memory& memory = machine_.memory();
    // The const is cast away only for writable objects, so a caller passing true must own an
    // object that may really be changed.
    uint32_t at = writable ? memory.mapProgramObject(const_cast<void*>(object), size)
                           : memory.mapReadOnlyProgramObject(object, size);
    if (at == 0) throw machine::MachineFault("the program's image does not fit in conventional memory");
    // Keeps the offset below 16 and puts the rest in the segment: 0x12345 becomes 1234:0005.
    return FarPtr{static_cast<uint16_t>(at & 0xF), static_cast<uint16_t>(at >> 4)};
}

void MachineBackend::delayLoop(uint16_t passes) {
    // Charges the time in one sum instead of looping: 1000 passes on the 486 profile cost 106,000
    // ns.
    machine_.spend(static_cast<machine::Nanoseconds>(passes) * machine_.cpu().delayPassNs);
}

}  // namespace platform
