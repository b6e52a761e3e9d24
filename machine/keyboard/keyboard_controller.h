// SPDX-License-Identifier: MIT
// The AT's 8042 keyboard controller at ports 0x60 and 0x64.
//
//   port 0x60 read   output buffer: the last byte loaded. Reading clears OBF,
//                    but the byte stays readable until the next one loads.
//   port 0x60 write  a byte for the keyboard, or the parameter of a pending
//                    controller command (60h: command byte)
//   port 0x64 read   status
//                      7 parity error   6 time-out   5 aux data   4 not inhibited
//                      3 last write was to 64h        2 system flag (POST passed)
//                      1 IBF (always 0: writes are taken at once)   0 OBF
//   port 0x64 write  command: ADh disable keyboard, AEh enable keyboard,
//                    20h read / 60h write the command byte, AAh self test (55h)
//
//   command byte     6 translate to set 1   5 aux disabled   4 keyboard disabled
//                    2 system flag          0 IRQ1 on output buffer full
//
// A keyboard byte is loaded when the output buffer is empty, the keyboard is
// enabled, the byte has come over the cable, and 0.3 ms have passed since the
// last read of port 0x60 (the 8042 firmware's pause after the host takes a
// byte). Loading it raises IRQ1; reading port 0x60 before the CPU takes the
// interrupt withdraws the request, as the IRQ1 line follows OBF.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/port_bus.h"

namespace machine {

class Machine;
class KeyboardDevice;

class KeyboardController : public PortDevice {
public:
    static constexpr uint16_t dataPort = 0x60;
    static constexpr uint16_t statusPort = 0x64;  // commands are written here
    static constexpr uint8_t commandDisableKeyboard = 0xAD;
    static constexpr uint8_t commandEnableKeyboard = 0xAE;
    static constexpr uint8_t commandReadCommandByte = 0x20;
    static constexpr uint8_t commandWriteCommandByte = 0x60;
    static constexpr uint8_t commandSelfTest = 0xAA;
    static constexpr uint8_t commandInterfaceTest = 0xAB;
    static constexpr uint8_t commandWriteOutputPort = 0xD1;

    static constexpr uint8_t statusOutputFull = 0x01;
    static constexpr uint8_t statusSystemFlag = 0x04;
    static constexpr uint8_t statusLastWasCommand = 0x08;
    static constexpr uint8_t statusNotInhibited = 0x10;

    static constexpr uint8_t commandByteIrq = 0x01;
    static constexpr uint8_t commandByteKeyboardDisabled = 0x10;
    static constexpr uint8_t defaultCommandByte = 0x65;

    static constexpr Nanoseconds afterReadNs = 300 * nsPerMicrosecond;
    static constexpr int keyboardIrq = 1;

    KeyboardController(Machine& machine, KeyboardDevice& device);

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

    // The keyboard has queued a byte.
    void keyboardHasData() { planLoad(); }

    // Side-effect-free peeks.
    uint8_t status() const;
    uint8_t outputBuffer() const { return output_; }
    uint8_t commandByte() const { return commandByte_; }

private:
    bool keyboardEnabled() const { return (commandByte_ & commandByteKeyboardDisabled) == 0; }
    void planLoad();
    void onLoad(Nanoseconds due);
    void load(uint8_t value);

    Machine& machine_;
    KeyboardDevice& device_;
    uint8_t output_ = 0;
    bool outputFull_ = false;
    bool lastWasCommand_ = false;
    uint8_t commandByte_ = defaultCommandByte;
    uint8_t pendingCommand_ = 0;  // a command waiting for its parameter at port 0x60
    Nanoseconds lastRead_ = 0;
    int loadSlot_;
};

}  // namespace machine
