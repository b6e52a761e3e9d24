// SPDX-License-Identifier: MIT
// Host side of the platform: whatever provides the operations of platform.h
// implements this interface. The virtual PC binds one (machine_binding.h);
// tests bind a scripted one that records every access.
#pragma once

#include "platform/platform.h"

namespace platform {

class Backend {
public:
    virtual ~Backend() = default;
    virtual uint8_t portIn(uint16_t port) = 0;
    virtual void portOut(uint16_t port, uint8_t value) = 0;
    virtual void portOutWord(uint16_t port, uint16_t value) = 0;
    virtual void portInString(uint16_t port, uint8_t* buffer, uint16_t count) = 0;
    virtual void portOutString(uint16_t port, const uint8_t* buffer, uint16_t count) = 0;

    virtual void disableInterrupts() = 0;
    virtual void enableInterrupts() = 0;
    virtual uint16_t saveFlags() = 0;
    virtual void restoreFlags(uint16_t flags) = 0;

    virtual FarPtr readVector(uint8_t vector) = 0;
    virtual void writeVector(uint8_t vector, FarPtr handler) = 0;
    virtual FarPtr interruptHandlerAddress(InterruptHandler handler) = 0;
    virtual void jumpToHandler(FarPtr target) = 0;

    virtual void videoBios(Registers& regs) = 0;
    virtual uint16_t keyboardPeek() = 0;
    virtual void dosCall(Registers& regs) = 0;
    virtual void farCall(FarPtr target, Registers& regs) = 0;

    virtual uint8_t peekByte(FarPtr address) = 0;
    virtual void pokeByte(FarPtr address, uint8_t value) = 0;
    virtual uint16_t peekWord(FarPtr address) = 0;
    virtual void pokeWord(FarPtr address, uint16_t value) = 0;
    virtual void copyWordsToFar(FarPtr destination, const void* source, uint16_t count) = 0;
    virtual void copyToFar(FarPtr destination, const void* source, uint16_t count) = 0;
    virtual void copyFromFar(void* destination, FarPtr source, uint16_t count) = 0;
    // `writable` is false for a const object.
    virtual FarPtr farAddressOf(const void* object, uint32_t size, bool writable) = 0;

    virtual void delayLoop(uint16_t passes) = 0;
};

// Makes `backend` the provider of every platform operation (nullptr unbinds).
void bind(Backend* backend);
Backend* boundBackend();

// Binds a backend for the lifetime of a scope, restoring the previous one.
class ScopedBinding {
public:
    explicit ScopedBinding(Backend& backend) : previous_(boundBackend()) { bind(&backend); }
    ~ScopedBinding() { bind(previous_); }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    Backend* previous_;
};

}  // namespace platform
