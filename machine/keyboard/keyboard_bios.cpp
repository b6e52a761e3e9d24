// SPDX-License-Identifier: MIT
#include "machine/keyboard/keyboard_bios.h"

#include "machine/errors.h"
#include "machine/keyboard/bios_key_flags.h"
#include "machine/keyboard/bios_key_tables.h"
#include "machine/keyboard/key_codes.h"
#include "machine/keyboard/keyboard_controller.h"
#include "machine/keyboard/system_control_port.h"
#include "machine/machine.h"

namespace machine {
namespace {
// Handles each keyboard interrupt by reading one byte, offering it to INT 15h and decoding what
// comes back. Prefix bytes only leave a flag in the BIOS data area for the next interrupt, so a
// key's sequence is put together over several calls. Modifiers and locks update flag bytes there,
// and other presses become words in the ring. The handler ends the interrupt after decoding,
// except when a pause has already done so.
constexpr uint8_t printScreenVector = 0x05;
constexpr uint8_t systemServicesVector = 0x15;
constexpr uint8_t ctrlBreakVector = 0x1B;
constexpr uint16_t keyInterceptService = 0x4F00;  // INT 15h AH=4Fh, AL = the byte
constexpr uint16_t sysRqPressService = 0x8500;
constexpr uint16_t sysRqReleaseService = 0x8501;

constexpr uint8_t replyAck = 0xFA;
constexpr uint8_t replyResend = 0xFE;
constexpr uint8_t replyOverrun = 0xFF;
constexpr uint8_t replyError = 0x00;

constexpr uint8_t makeMask = 0x7F;
constexpr uint8_t makeLeftShift = static_cast<uint8_t>(keyLeftShift);
constexpr uint8_t makeRightShift = static_cast<uint8_t>(keyRightShift);
constexpr uint8_t makeCtrl = static_cast<uint8_t>(keyLeftCtrl);
constexpr uint8_t makeAlt = static_cast<uint8_t>(keyLeftAlt);
constexpr uint8_t makeCapsLock = static_cast<uint8_t>(keyCapsLock);
constexpr uint8_t makeNumLock = static_cast<uint8_t>(keyNumLock);
constexpr uint8_t makeScrollLock = static_cast<uint8_t>(keyScrollLock);
constexpr uint8_t makeInsert = static_cast<uint8_t>(keyKeypad0);  // Ins shares keypad 0's code
constexpr uint8_t makeDelete = static_cast<uint8_t>(keyKeypadPeriod);
constexpr uint8_t makeSysRq = static_cast<uint8_t>(keySysRq);
constexpr uint8_t makePrintScreen = makeCode(keyPrintScreen);
constexpr uint16_t ctrlPrintScreenWord = 0x7200;
constexpr uint16_t ctrlBreakWord = 0x0000;
}  // namespace

// The lock bits and the LED byte both start at 0. They must start in agreement, because lockKey
// flips each of them by XOR and does not compute one from the other.
KeyboardBios::KeyboardBios(Machine& machine) : machine_(machine), buffer_(machine) {
    handler_ = machine_.installBiosHandler(keyboardVector, [this](platform::Registers&) { interrupt(); });
    buffer_.initialise();
    Memory& mem = machine_.memory();
    mem.write8(bda::shiftFlags1, 0);
    mem.write8(bda::shiftFlags2, 0);
    mem.write8(bda::keyboardFlags3, keyflags::enhancedKeyboard);
    mem.write8(bda::keyboardLeds, 0);
    mem.write8(keyflags::altKeypadCode, 0);
}

// The shift state lives only in the BIOS data area, with no copy in this class, so a program that
// writes 0040:0017 changes how the next key is translated.
uint8_t KeyboardBios::readBda(uint32_t linear) { return machine_.readByte(linear); }
void KeyboardBios::writeBda(uint32_t linear, uint8_t v) { machine_.writeByte(linear, v); }
uint8_t KeyboardBios::flags1() { return readBda(bda::shiftFlags1); }
uint8_t KeyboardBios::flags2() { return readBda(bda::shiftFlags2); }
uint8_t KeyboardBios::flags3() { return readBda(bda::keyboardFlags3); }
void KeyboardBios::setFlags1(uint8_t v) { writeBda(bda::shiftFlags1, v); }
void KeyboardBios::setFlags2(uint8_t v) { writeBda(bda::shiftFlags2, v); }
void KeyboardBios::setFlags3(uint8_t v) { writeBda(bda::keyboardFlags3, v); }

void KeyboardBios::interrupt() {
    // With the keyboard disabled, the controller leaves further bytes in the device, so the next
    // one cannot arrive until this one has been dealt with.
    machine_.out(KeyboardController::statusPort, KeyboardController::commandDisableKeyboard);
    uint8_t code = machine_.in(KeyboardController::dataPort);
    uint8_t control = machine_.in(SystemControlPort::port);
    // The acknowledge bit is raised and then the earlier port value is written back, which leaves
    // the speaker and other control bits as they were.
    machine_.out(SystemControlPort::port, static_cast<uint8_t>(control | SystemControlPort::keyboardAcknowledge));
    machine_.out(SystemControlPort::port, control);

    platform::Registers regs;
    // Code 1Eh makes AX 4F1Eh. Carry is set beforehand, so it is still set if no hook touches it.
    regs.ax = static_cast<uint16_t>(keyInterceptService | code);
    regs.flags = platform::flagCarry;
    machine_.softwareInterrupt(systemServicesVector, regs, false);
    bool open = true;
    // Takes AL from the registers instead of the byte read from the port, so a hook can replace
    // one key with another.
    if (regs.flags & platform::flagCarry) open = process(static_cast<uint8_t>(regs.ax));
    // After a pause the interrupt has already been ended; a second end-of-interrupt command could
    // end some other interrupt still in service.
    if (open) {
        machine_.out(Pic::commandPort, Pic::eoiCommand);
        machine_.out(KeyboardController::statusPort, KeyboardController::commandEnableKeyboard);
    }
}

bool KeyboardBios::process(uint8_t code) {
    uint8_t f3 = flags3();
    if (code == scanPrefixE0) {
        setFlags3(f3 | keyflags::lastWasE0);
        return true;
    }
    if (code == scanPrefixE1) {
        setFlags3(f3 | keyflags::lastWasE1);
        return true;
    }
    // The E1 flag has to outlast the middle byte, 1Dh or 9Dh, and is cleared at the third. Only
    // 45h there starts a pause; C5h just ends the sequence.
    if (f3 & keyflags::lastWasE1) {
        // E1 1D 45 is Pause; E1 9D C5, its "release", is ignored.
        if ((code & makeMask) == makeCtrl) return true;
        setFlags3(f3 & static_cast<uint8_t>(~keyflags::lastWasE1));
        if (code == makeNumLock) {
            pause();
            return false;
        }
        return true;
    }
    bool extended = (f3 & keyflags::lastWasE0) != 0;
    // An E0 prefix applies to one byte only, so the flag goes before that byte is decoded.
    if (extended) setFlags3(f3 & static_cast<uint8_t>(~keyflags::lastWasE0));

    // Replies must be recognised before bit 7 is split off, or FAh would be taken for the release
    // of make code 7Ah.
    if (!extended) {
        if (code == replyAck) {
            writeBda(bda::keyboardLeds, readBda(bda::keyboardLeds) | keyflags::ackReceived);
            return true;
        }
        if (code == replyResend) {
            writeBda(bda::keyboardLeds, readBda(bda::keyboardLeds) | keyflags::resendReceived);
            return true;
        }
        if (code == replyOverrun || code == replyError) return true;
    }

    bool release = (code & scanBreakBit) != 0;
    uint8_t make = code & makeMask;
    switch (make) {
        case makeLeftShift:
        case makeRightShift:
        case makeCtrl:
        case makeAlt: shiftKey(make, extended, release); return true;
        case makeCapsLock:
        case makeNumLock:
        case makeScrollLock: return lockKey(make, extended, release);
        default: break;
    }
    // Of the remaining keys, only Insert and SysRq have a held state to clear; other releases are
    // ignored.
    if (release) {
        if (make == makeInsert) setFlags2(flags2() & static_cast<uint8_t>(~keyflags::insertDown));
        if (make == makeSysRq && !extended) {
            setFlags2(flags2() & static_cast<uint8_t>(~keyflags::sysRqDown));
            platform::Registers regs;
            regs.ax = sysRqReleaseService;
            machine_.softwareInterrupt(systemServicesVector, regs, false);
        }
        return true;
    }
    // Modifiers and lock keys have returned by now, so pressing Shift during a pause updates its
    // flag without ending the pause.
    uint8_t f2 = flags2();
    if (f2 & keyflags::pauseActive) {
        // The key that ends the pause is consumed.
        setFlags2(f2 & static_cast<uint8_t>(~keyflags::pauseActive));
        return true;
    }
    key(make, extended);
    return true;
}

// Ctrl and Alt are tracked per side, the left in the second flag byte and the right in the third,
// and the combined bit in the first is derived from both. The two Shift keys have their own bits
// in the first byte.
void KeyboardBios::shiftKey(uint8_t make, bool extended, bool release) {
    uint8_t f1 = flags1();
    if (make == makeLeftShift || make == makeRightShift) {
        if (extended) return;  // the keyboard's fake shifts around grey keys
        uint8_t bit = make == makeLeftShift ? keyflags::leftShift : keyflags::rightShift;
        setFlags1(release ? (f1 & static_cast<uint8_t>(~bit)) : (f1 | bit));
        return;
    }
    bool ctrl = make == makeCtrl;
    uint8_t f2 = flags2();
    uint8_t f3 = flags3();
    if (extended) {
        uint8_t bit = ctrl ? keyflags::rightCtrlDown : keyflags::rightAltDown;
        f3 = release ? (f3 & static_cast<uint8_t>(~bit)) : (f3 | bit);
        setFlags3(f3);
    } else {
        uint8_t bit = ctrl ? keyflags::leftCtrlDown : keyflags::leftAltDown;
        f2 = release ? (f2 & static_cast<uint8_t>(~bit)) : (f2 | bit);
        setFlags2(f2);
    }
    // The combined bit stays set while either side is down: with both Ctrl keys held, releasing
    // the left one still leaves Ctrl on.
    bool held = ctrl ? ((f2 & keyflags::leftCtrlDown) || (f3 & keyflags::rightCtrlDown))
                     : ((f2 & keyflags::leftAltDown) || (f3 & keyflags::rightAltDown));
    uint8_t bit = ctrl ? keyflags::ctrl : keyflags::alt;
    setFlags1(held ? (f1 | bit) : (f1 & static_cast<uint8_t>(~bit)));
    if (!ctrl && !held) {
        // Letting go of Alt types the character whose code was entered on the keypad.
        uint8_t typed = readBda(keyflags::altKeypadCode);
        // Zero means no code was entered. Alt with 6 then 5 gives 65, queued as 0041h, with scan
        // code 0. The code is cleared so that the next Alt release does not type it again.
        if (typed != 0) {
            writeBda(keyflags::altKeypadCode, 0);
            queue(typed);
        }
    }
}

// A lock changes on the press, and its down bit tells a first press from the repeats of a held
// key.
bool KeyboardBios::lockKey(uint8_t make, bool extended, bool release) {
    uint8_t lockBit = make == makeCapsLock  ? keyflags::capsLock
                      : make == makeNumLock ? keyflags::numLock
                                            : keyflags::scrollLock;
    uint8_t downBit = make == makeCapsLock  ? keyflags::capsDown
                      : make == makeNumLock ? keyflags::numDown
                                            : keyflags::scrollDown;
    uint8_t ledBit = make == makeCapsLock  ? keyflags::ledCapsLock
                     : make == makeNumLock ? keyflags::ledNumLock
                                           : keyflags::ledScrollLock;
    uint8_t f2 = flags2();
    if (release) {
        setFlags2(f2 & static_cast<uint8_t>(~downBit));
        return true;
    }
    uint8_t f1 = flags1();
    bool ctrl = (f1 & keyflags::ctrl) != 0;
    // E0 46 is what the 101-key keyboard sends for Ctrl+Pause, so the prefixed code counts as
    // Break without looking at the Ctrl flag.
    if (make == makeScrollLock && (extended || ctrl)) {
        ctrlBreak();
        return true;
    }
    // Tested before anything is toggled, so Ctrl+Num Lock leaves Num Lock and its LED bit alone.
    if (make == makeNumLock && ctrl) {
        pause();  // Ctrl+Num Lock: the 84-key keyboard's Pause
        return false;
    }
    if (f2 & downBit) return true;  // a typematic repeat toggles nothing
    setFlags2(f2 | downBit);
    setFlags1(f1 ^ lockBit);
    // The LED byte follows the lock state (the keyboard's LEDs are not driven).
    writeBda(bda::keyboardLeds, readBda(bda::keyboardLeds) ^ ledBit);
    return true;
}

void KeyboardBios::key(uint8_t make, bool extended) {
    uint8_t f1 = flags1();
    bool ctrl = (f1 & keyflags::ctrl) != 0;
    bool alt = (f1 & keyflags::alt) != 0;
    bool shift = (f1 & (keyflags::leftShift | keyflags::rightShift)) != 0;
    // Make code 53h is both the keypad period and, behind E0, the grey Delete, so either key
    // resets. The exception leaves the handler at once, so the end of interrupt and the keyboard
    // enable are skipped.
    if (make == makeDelete && ctrl && alt) {
        machine_.memory().write16(bda::resetFlag, keyflags::warmBoot);
        throw MachineReset{};
    }
    // The down bit keeps a held Insert from flipping the state repeatedly; process() clears it on
    // release. Toggling does not consume the key, which is still translated and queued below.
    auto toggleInsert = [&] {
        uint8_t f2 = flags2();
        if (f2 & keyflags::insertDown) return;
        setFlags2(f2 | keyflags::insertDown);
        setFlags1(flags1() ^ keyflags::insert);
    };
    const KeyTranslation* t = nullptr;
    bool shiftColumn = shift;
    if (extended) {
        // Make code 37h without E0 is the keypad's multiply key, so Print Screen is recognised
        // only on the extended side.
        if (make == makePrintScreen) {
            if (ctrl) {
                queue(ctrlPrintScreenWord);
            } else {
                platform::Registers regs;
                machine_.softwareInterrupt(printScreenVector, regs, false);
            }
            return;
        }
        t = extendedKeyTranslation(make);
        if (t == nullptr) return;
        if (make == makeInsert && !alt) toggleInsert();
    } else {
        if (make == makeSysRq) {
            uint8_t f2 = flags2();
            // A held SysRq repeats its make code, but INT 15h is called for the first press only.
            if (f2 & keyflags::sysRqDown) return;
            setFlags2(f2 | keyflags::sysRqDown);
            platform::Registers regs;
            regs.ax = sysRqPressService;
            machine_.softwareInterrupt(systemServicesVector, regs, false);
            return;
        }
        t = plainKeyTranslation(make);
        if (t == nullptr) return;
        if (isKeypadKey(make)) {
            int digit = keypadDigit(make);
            // Digits build up a decimal number kept to 8 bits, and nothing is queued until Alt is
            // released. Typing 3, 0, 0 gives 300 - 256 = 44; typing 2, 5, 6 wraps to 0, which
            // types nothing.
            if (alt && !ctrl && digit >= 0) {
                uint8_t typed = readBda(keyflags::altKeypadCode);
                writeBda(keyflags::altKeypadCode, static_cast<uint8_t>(typed * 10 + digit));
                return;
            }
            // Num Lock and Shift cancel out: with both on, the keypad uses the normal column, as
            // it does with both off.
            shiftColumn = ((f1 & keyflags::numLock) != 0) != shift;
            if (make == makeInsert && !shiftColumn && !alt) toggleInsert();
        } else if (isLetterKey(make)) {
            shiftColumn = ((f1 & keyflags::capsLock) != 0) != shift;
        }
    }
    // Alt takes precedence over Ctrl, and Ctrl over Shift, so Ctrl+Alt+key uses the Alt column. A
    // 0 in the chosen column queues nothing; no other column is tried.
    uint16_t word = alt ? t->alt : ctrl ? t->ctrl : shiftColumn ? t->shift : t->normal;
    if (word != 0) queue(word);
}

void KeyboardBios::ctrlBreak() {
    // Keys typed ahead are discarded before the INT 1Bh handler runs, and the 0000h word follows
    // once it returns. That word goes straight to queue(), because key() would drop a zero. IRQ1
    // is still in service during the call.
    buffer_.clear();
    writeBda(bda::breakFlag, readBda(bda::breakFlag) | keyflags::breakSeen);
    platform::Registers regs;
    machine_.softwareInterrupt(ctrlBreakVector, regs, false);
    queue(ctrlBreakWord);
}

void KeyboardBios::pause() {
    // The flag is set before the interrupt is ended and the keyboard enabled, so a key arriving
    // from then on finds it and can end the wait.
    setFlags2(flags2() | keyflags::pauseActive);
    machine_.out(Pic::commandPort, Pic::eoiCommand);
    machine_.out(KeyboardController::statusPort, KeyboardController::commandEnableKeyboard);
    // The CPU spins here with interrupts on; the next key press re-enters
    // this handler, which clears the flag.
    machine_.setInterruptFlag(true);
    while (flags2() & keyflags::pauseActive) machine_.spend(pausePollNs);
    // Interrupts go off again before control returns through interrupt().
    machine_.setInterruptFlag(false);
}

void KeyboardBios::queue(uint16_t word) {
    // A full ring loses the key (an AT BIOS beeps; the speaker is not modelled).
    buffer_.push(word);
}

}  // namespace machine
