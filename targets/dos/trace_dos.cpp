// SPDX-License-Identifier: MIT
// LOADTRC.EXE's trace: records collect in a buffer and go to TRACE.BIN
// through DOS whenever the main flow is at a point where DOS may be called
// (interrupts on, no handler or driver call running).
#ifdef LOADER_DOS_TRACE
#include "targets/dos/trace.h"

#include "targets/dos/real_mode.h"

namespace dos::trace {
namespace {

constexpr uint16_t bufferBytes = 16384;
constexpr uint16_t flushAt = 12288;

uint8_t buffer[bufferBytes];
uint16_t used = 0;
uint16_t interruptDepth = 0;
uint16_t farCallDepth = 0;
uint16_t file = 0;  // DOS handle, 0 until created
bool overflowed = false;

// The segment probe: FS loaded with a mark no handler uses, then HLT until an
// interrupt has certainly run through a thunk, then FS read back. A thunk
// that does not restore FS is caught by every probe, not only when an
// interrupt happens to fall between loading FS and a far access through it.
// The probes run while the timer's vector is the driver's (its interrupt
// then comes through a thunk within a timer period), a few times after the
// driver hooks it.
constexpr uint8_t timerVector = 0x08;
constexpr uint16_t fsMark = 0xFFFF;
constexpr uint16_t probesPerHook = 3;
volatile uint16_t dispatched = 0;  // interrupts the thunks handed to the program
bool timerHooked = false;
uint16_t probesLeft = 0;

bool inMainFlow() { return interruptDepth == 0; }

void put8(uint8_t v) { buffer[used++] = v; }
void put16(uint16_t v) {
    put8(static_cast<uint8_t>(v));
    put8(static_cast<uint8_t>(v >> 8));
}

// Room for one record of up to 13 bytes; a full buffer at a moment DOS may
// not be called ends the trace with an overflow mark.
bool reserve() {
    if (overflowed) return false;
    if (used + 14 > bufferBytes) {
        overflowed = true;
        put8('x');
        return false;
    }
    return true;
}

void flush() {
    if (used == 0) return;
    const platform::FarPtr data = platform::farAddressOf(buffer, used);
    platform::Registers regs;
    if (file == 0) {
        static const char name[] = "TRACE.BIN";
        const platform::FarPtr path = platform::farAddressOf(name, sizeof name);
        regs.ax = 0x3C00;
        regs.cx = 0;
        regs.ds = path.segment;
        regs.dx = path.offset;
        dosInterrupt21(&regs);
        if (regs.flags & platform::flagCarry) return;
        file = regs.ax;
        regs = platform::Registers{};
    }
    regs.ax = 0x4000;
    regs.bx = file;
    regs.cx = used;
    regs.ds = data.segment;
    regs.dx = data.offset;
    dosInterrupt21(&regs);
    used = 0;
}

void maybeFlush() {
    if (used >= flushAt && interruptDepth == 0 && farCallDepth == 0 &&
        (platform::saveFlags() & platform::flagInterrupt)) {
        flush();
    }
}

void probeSegments() {
    const uint16_t start = dispatched;
    uint16_t found;
    asm volatile("movw %w0, %%fs" : : "r"(fsMark) : "memory");
    while (dispatched == start) asm volatile("sti\n\thlt" : : : "memory");
    asm volatile("movw %%fs, %w0" : "=r"(found) : : "memory");
    if (!reserve()) return;
    put8('s');
    put16(fsMark);
    put16(found);
}

void registers(const platform::Registers& r) {
    put16(r.ax);
    put16(r.bx);
    put16(r.cx);
    put16(r.dx);
}

}  // namespace

void portOut(uint16_t port, uint8_t value) {
    if (!inMainFlow() || !reserve()) return;
    put8('o');
    put16(port);
    put8(value);
    maybeFlush();
}

void portOutWord(uint16_t port, uint16_t value) {
    if (!inMainFlow() || !reserve()) return;
    put8('w');
    put16(port);
    put16(value);
    maybeFlush();
}

void interruptCall(uint8_t vector, const platform::Registers& regs) {
    if (!inMainFlow() || !reserve()) return;
    put8('i');
    put8(vector);
    registers(regs);
    maybeFlush();
}

void farCall(platform::FarPtr target, const platform::Registers& regs) {
    if (!inMainFlow() || !reserve()) return;
    put8('c');
    put16(target.offset);
    put16(target.segment);
    registers(regs);
}

void vectorWrite(uint8_t vector, platform::FarPtr handler) {
    // The driver hooks the timer, then puts the old handler back.
    if (vector == timerVector) {
        timerHooked = !timerHooked;
        probesLeft = timerHooked ? probesPerHook : 0;
    }
    if (!inMainFlow() || !reserve()) return;
    put8('v');
    put8(vector);
    put16(handler.offset);
    put16(handler.segment);
}

void enterInterrupt() {
    ++interruptDepth;
    dispatched = dispatched + 1;
}
void leaveInterrupt() { --interruptDepth; }
void enterFarCall() { ++farCallDepth; }
void leaveFarCall() { --farCallDepth; }
void safePoint() {
    if (probesLeft > 0 && interruptDepth == 0 && farCallDepth == 0 &&
        (platform::saveFlags() & platform::flagInterrupt)) {
        --probesLeft;
        probeSegments();
    }
    maybeFlush();
}

void finish() {
    flush();
    if (file != 0) {
        platform::Registers regs;
        regs.ax = 0x3E00;
        regs.bx = file;
        dosInterrupt21(&regs);
        file = 0;
    }
}

}  // namespace dos::trace
#endif
