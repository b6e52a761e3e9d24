// SPDX-License-Identifier: MIT
// Binds the platform operations to the virtual PC: each operation is charged
// to the machine's clock and carried out on its devices, memory and vectors.
#pragma once

#include <unordered_map>

#include "machine/machine.h"
#include "platform/backend.h"

namespace platform {

// Implements Backend on one Machine: simple operations are forwarded inline, the rest are defined
// out of line. Its own state is the record of handler stubs, which interruptHandlerAddress fills
// as handlers are first asked for. A program handler needs its address from there before
// writeVector can install it, and readVector gives the old vector to put back later.
class MachineBackend : public Backend {
public:
    // Holds a reference only, so the machine must outlive this object.
    explicit MachineBackend(machine::Machine& machine) : machine_(machine) {}

    machine::Machine& machine() { return machine_; }

    uint8_t portIn(uint16_t port) override { return machine_.in(port); }
    void portOut(uint16_t port, uint8_t value) override { machine_.out(port, value); }
    void portOutWord(uint16_t port, uint16_t value) override { machine_.outWord(port, value); }
    void portInString(uint16_t port, uint8_t* buffer, uint16_t count) override;
    void portOutString(uint16_t port, const uint8_t* buffer, uint16_t count) override;

    void disableInterrupts() override;
    void enableInterrupts() override;
    uint16_t saveFlags() override;
    void restoreFlags(uint16_t flags) override;

    FarPtr readVector(uint8_t vector) override;
    void writeVector(uint8_t vector, FarPtr handler) override { machine_.setVector(vector, handler); }
    FarPtr interruptHandlerAddress(InterruptHandler handler) override;
    void jumpToHandler(FarPtr target) override;

    void videoBios(Registers& regs) override { machine_.softwareInterrupt(0x10, regs); }
    uint16_t keyboardPeek() override;
    void dosCall(Registers& regs) override { machine_.softwareInterrupt(0x21, regs); }
    void farCall(FarPtr target, Registers& regs) override { machine_.farCall(target, regs); }

    uint8_t peekByte(FarPtr address) override;
    void pokeByte(FarPtr address, uint8_t value) override;
    uint16_t peekWord(FarPtr address) override;
    void pokeWord(FarPtr address, uint16_t value) override;
    // count is in words here, but in bytes for copyToFar and copyFromFar.
    void copyWordsToFar(FarPtr destination, const void* source, uint16_t count) override;
    void copyToFar(FarPtr destination, const void* source, uint16_t count) override;
    void copyFromFar(void* destination, FarPtr source, uint16_t count) override;
    FarPtr farAddressOf(const void* object, uint32_t size, bool writable) override;

    void delayLoop(uint16_t passes) override;

private:
    machine::Machine& machine_;
    // Entries are only added, so a handler keeps the address it was first given.
    std::unordered_map<InterruptHandler, FarPtr> handlers_;
    // Linear address of the next stub. It only moves up, after a stub has been written.
    uint32_t nextStub_ = machine::programCodeStart;
};

}  // namespace platform
