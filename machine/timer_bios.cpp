// SPDX-License-Identifier: MIT
#include "machine/timer_bios.h"

#include "machine/bios_data_area.h"
#include "machine/machine.h"
#include "machine/pic.h"

namespace machine {

// Keeps the BIOS tick count in the machine's own memory and holds no copy, so a program that
// rewrites the count changes what the next tick starts from.
TimerBios::TimerBios(Machine& machine) : machine_(machine) {
    handler_ = machine_.installBiosHandler(0x08, [this](platform::Registers&) { tick(); });
}

void TimerBios::tick() {
    Memory& mem = machine_.memory();
    uint32_t ticks = mem.read16(bda::timerTicks) | (static_cast<uint32_t>(mem.read16(bda::timerTicks + 2)) << 16);
    if (++ticks >= bda::ticksPerDay) {
        ticks = 0;
        mem.write8(bda::timerMidnight, 1);
    }
    mem.write16(bda::timerTicks, static_cast<uint16_t>(ticks));
    mem.write16(bda::timerTicks + 2, static_cast<uint16_t>(ticks >> 16));
    platform::Registers regs;
    machine_.softwareInterrupt(0x1C, regs, false);
    // Sent last, so the tick stays in service at the PIC while the INT 1Ch handler runs.
    machine_.out(Pic::commandPort, Pic::eoiCommand);
}

}  // namespace machine
