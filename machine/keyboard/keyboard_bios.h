// SPDX-License-Identifier: MIT
// The BIOS's keyboard interrupt handler on vector 9, entered by IRQ1, as an
// AT BIOS does it:
//
//   1. disable the keyboard (ADh to port 0x64) and read port 0x60;
//   2. offer the byte to INT 15h AH=4Fh (CF set, AL = byte); a hook that
//      returns CF clear swallows it;
//   3. acknowledge the keyboard with the XT pulse on port 0x61 bit 7;
//   4. follow the E0/E1 prefixes, keep the shift state at 0040:0017, 0018 and
//      0096, and turn a make code into scan<<8 | ASCII for the ring;
//   5. end of interrupt (20h to port 0x20), enable the keyboard (AEh).
//
// Special keys: Ctrl+Alt+Del leaves 1234h at 0040:0072 and resets the
// machine (MachineReset); Ctrl+Break empties the ring, sets 0040:0071 bit 7,
// calls INT 1Bh and queues a 0000h word; Pause sets 0040:0018 bit 3, ends
// the interrupt and waits with interrupts on until a later key press (which
// is consumed) clears the bit; SysRq calls INT 15h AX=8500h/8501h; Print
// Screen calls INT 05h (Ctrl+Print Screen queues 7200h).
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/keyboard/bios_key_buffer.h"
#include "platform/platform.h"

namespace machine {

class Machine;

class KeyboardBios {
public:
    static constexpr uint8_t keyboardVector = 0x09;
    // How long the Pause loop runs between looks at its flag.
    static constexpr Nanoseconds pausePollNs = 100 * nsPerMicrosecond;

    explicit KeyboardBios(Machine& machine);
    platform::FarPtr handlerAddress() const { return handler_; }
    BiosKeyBuffer& buffer() { return buffer_; }

private:
    void interrupt();
    // Returns false when the handler has already ended the interrupt itself.
    bool process(uint8_t code);
    void shiftKey(uint8_t make, bool extended, bool release);
    bool lockKey(uint8_t make, bool extended, bool release);
    void key(uint8_t make, bool extended);
    void ctrlBreak();
    void pause();
    void queue(uint16_t word);

    uint8_t flags1();
    uint8_t flags2();
    uint8_t flags3();
    void setFlags1(uint8_t v);
    void setFlags2(uint8_t v);
    void setFlags3(uint8_t v);
    uint8_t readBda(uint32_t linear);
    void writeBda(uint32_t linear, uint8_t v);

    Machine& machine_;
    BiosKeyBuffer buffer_;
    platform::FarPtr handler_{};
};

}  // namespace machine
