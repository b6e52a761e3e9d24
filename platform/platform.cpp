// SPDX-License-Identifier: MIT
// Forwards each platform operation to the bound backend.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
// The free functions of platform.h all reach the machine through this one pointer, which only bind
// changes. Each call looks it up afresh through backend(), so a rebind takes effect from the next
// operation. The bare pointer is all that is kept, so a backend must be bound before the first
// operation and must outlive its binding.
Backend* current = nullptr;

// Ends the process when nothing is bound: an operation such as portIn has no error result, since
// any byte it returned would pass for data.
Backend& backend() {
    if (current == nullptr) {
        std::fputs("loader: internal error: a platform operation ran with no machine bound\n", stderr);
        std::abort();
    }
    return *current;
}
}  // namespace

void bind(Backend* b) { current = b; }
// Returns null when unbound instead of aborting, so ScopedBinding can save that state and restore
// it.
Backend* boundBackend() { return current; }

uint8_t portIn(uint16_t port) { return backend().portIn(port); }
void portOut(uint16_t port, uint8_t value) { backend().portOut(port, value); }
// Passed on as one word, not as two portOut calls, so the backend sees a single access.
void portOutWord(uint16_t port, uint16_t value) { backend().portOutWord(port, value); }
void portInString(uint16_t port, uint8_t* buffer, uint16_t count) { backend().portInString(port, buffer, count); }
void portOutString(uint16_t port, const uint8_t* buffer, uint16_t count) {
    backend().portOutString(port, buffer, count);
}
void disableInterrupts() { backend().disableInterrupts(); }
void enableInterrupts() { backend().enableInterrupts(); }
uint16_t saveFlags() { return backend().saveFlags(); }
void restoreFlags(uint16_t flags) { backend().restoreFlags(flags); }
FarPtr readVector(uint8_t vector) { return backend().readVector(vector); }
void writeVector(uint8_t vector, FarPtr handler) { backend().writeVector(vector, handler); }
FarPtr interruptHandlerAddress(InterruptHandler handler) { return backend().interruptHandlerAddress(handler); }
void jumpToHandler(FarPtr target) { backend().jumpToHandler(target); }
void videoBios(Registers& regs) { backend().videoBios(regs); }
uint16_t keyboardPeek() { return backend().keyboardPeek(); }
void dosCall(Registers& regs) { backend().dosCall(regs); }
void farCall(FarPtr target, Registers& regs) { backend().farCall(target, regs); }
uint8_t peekByte(FarPtr address) { return backend().peekByte(address); }
void pokeByte(FarPtr address, uint8_t value) { backend().pokeByte(address, value); }
uint16_t peekWord(FarPtr address) { return backend().peekWord(address); }
void pokeWord(FarPtr address, uint16_t value) { backend().pokeWord(address, value); }
// The count is in words: 100 reads 200 bytes from source.
void copyWordsToFar(FarPtr destination, const void* source, uint16_t count) {
    backend().copyWordsToFar(destination, source, count);
}
void copyToFar(FarPtr destination, const void* source, uint16_t count) {
    backend().copyToFar(destination, source, count);
}
void copyFromFar(void* destination, FarPtr source, uint16_t count) {
    backend().copyFromFar(destination, source, count);
}
// Both overloads end in the same const void* parameter, so the flag alone tells the backend
// whether the object was const.
FarPtr farAddressOf(void* object, uint32_t size) { return backend().farAddressOf(object, size, true); }
FarPtr farAddressOf(const void* object, uint32_t size) { return backend().farAddressOf(object, size, false); }
void delayLoop(uint16_t passes) { backend().delayLoop(passes); }

}  // namespace platform
