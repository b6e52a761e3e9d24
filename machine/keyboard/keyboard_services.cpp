// SPDX-License-Identifier: MIT
#include "machine/keyboard/keyboard_services.h"

#include "machine/keyboard/bios_key_buffer.h"
#include "machine/keyboard/bios_key_flags.h"
#include "machine/keyboard/keyboard_controller.h"
#include "machine/machine.h"

namespace machine {
namespace {
constexpr uint8_t serviceRead = 0x00;
constexpr uint8_t servicePeek = 0x01;
constexpr uint8_t serviceShiftFlags = 0x02;
constexpr uint8_t serviceTypematic = 0x03;
constexpr uint8_t serviceStore = 0x05;
constexpr uint8_t serviceEnhancedRead = 0x10;
constexpr uint8_t serviceEnhancedPeek = 0x11;
constexpr uint8_t serviceEnhancedShiftFlags = 0x12;
constexpr uint8_t typematicSetRateAndDelay = 0x05;
constexpr uint8_t keyboardCommandTypematic = 0xF3;

constexpr uint8_t greyKeyAscii = 0xE0;
constexpr uint8_t greyKeypadScan = 0xE0;
constexpr uint8_t mainEnterScan = 0x1C;
constexpr uint8_t mainSlashScan = 0x35;
constexpr uint8_t slashAscii = '/';
constexpr uint8_t lastCompatibleScan = 0x84;

// A 101-key word as the 84-key-era calls show it; false when they skip it.
bool compatibleWord(uint16_t& word) {
    uint8_t scan = static_cast<uint8_t>(word >> 8);
    uint8_t ascii = static_cast<uint8_t>(word);
    // Tested before the upper limit, because E0h lies above 84h and these keys would be skipped.
    // E02Fh becomes 352Fh and E00Dh becomes 1C0Dh.
    if (scan == greyKeypadScan) {
        scan = ascii == slashAscii ? mainSlashScan : mainEnterScan;
    } else if (scan > lastCompatibleScan) {
        return false;
    } else if (ascii == greyKeyAscii && scan != 0) {
        // A grey cursor key's 4BE0h becomes 4B00h. With scan code 0 the E0h is kept, as it is then
        // a character and not the grey-key mark.
        ascii = 0;
    }
    word = static_cast<uint16_t>(scan << 8 | ascii);
    return true;
}

void setZero(platform::Registers& regs, bool zero) {
    if (zero) {
        regs.flags |= platform::flagZero;
    } else {
        regs.flags &= static_cast<uint16_t>(~platform::flagZero);
    }
}
}  // namespace

// The handler captures this, so the object must outlive every use of the vector.
KeyboardServices::KeyboardServices(Machine& machine, BiosKeyBuffer& buffer) : machine_(machine), buffer_(buffer) {
    machine_.installBiosHandler(servicesVector, [this](platform::Registers& regs) { call(regs); });
}

// On success the word is translated but its original is still the ring's head, so the caller
// decides whether to pop it. Words skipped on the way are gone for good, even when the caller only
// peeks: a later AH=11h will not see them.
bool KeyboardServices::nextCompatibleKey(uint16_t& word) {
    while (!buffer_.empty()) {
        word = buffer_.peek();
        if (compatibleWord(word)) return true;
        buffer_.pop();
    }
    return false;
}

void KeyboardServices::waitForKey(bool enhanced) {
    bool saved = machine_.interruptFlag();
    // INT entered with the interrupt flag clear. Without this line IRQ1 could not be delivered
    // while time passes, no key would reach the ring that way, and the wait could go on for ever.
    machine_.setInterruptFlag(true);
    uint16_t word = 0;
    while (enhanced ? buffer_.empty() : !nextCompatibleKey(word)) machine_.spend(waitPollNs);
    machine_.setInterruptFlag(saved);
}

void KeyboardServices::call(platform::Registers& regs) {
    uint8_t service = static_cast<uint8_t>(regs.ax >> 8);
    uint16_t word = 0;
    switch (service) {
        case serviceRead:
            waitForKey(false);
            // waitForKey() keeps its word to itself, so it is fetched again here. The head is
            // already a compatible word, and the pop below removes exactly that one.
            nextCompatibleKey(word);
            buffer_.pop();
            regs.ax = word;
            break;
        case serviceEnhancedRead:
            waitForKey(true);
            regs.ax = buffer_.pop();
            break;
        case servicePeek: {
            bool waiting = nextCompatibleKey(word);
            setZero(regs, !waiting);
            // AX keeps the caller's value when no key waits; ZF alone tells the two cases apart.
            if (waiting) regs.ax = word;
            break;
        }
        case serviceEnhancedPeek: {
            bool waiting = !buffer_.empty();
            setZero(regs, !waiting);
            if (waiting) regs.ax = buffer_.peek();
            break;
        }
        case serviceShiftFlags:
            regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | machine_.readByte(bda::shiftFlags1));
            break;
        case serviceEnhancedShiftFlags: {
            // The bits taken from f2 and f3 are used in place, except SysRq, which is moved to bit
            // 7.
            uint8_t f2 = machine_.readByte(bda::shiftFlags2);
            uint8_t f3 = machine_.readByte(bda::keyboardFlags3);
            // AH: 0 left Ctrl, 1 left Alt, 2 right Ctrl, 3 right Alt,
            //     4 Scroll down, 5 Num down, 6 Caps down, 7 SysRq down
            uint8_t high = static_cast<uint8_t>((f2 & (keyflags::leftCtrlDown | keyflags::leftAltDown |
                                                       keyflags::scrollDown | keyflags::numDown | keyflags::capsDown)) |
                                                (f3 & (keyflags::rightCtrlDown | keyflags::rightAltDown)) |
                                                ((f2 & keyflags::sysRqDown) ? 0x80 : 0));
            regs.ax = static_cast<uint16_t>(high << 8 | machine_.readByte(bda::shiftFlags1));
            break;
        }
        case serviceTypematic:
            if (static_cast<uint8_t>(regs.ax) == typematicSetRateAndDelay) {
                // BH = 1 and BL = 0Bh give 20h | 0Bh = 2Bh, the power-on default. The masks keep
                // stray bits of BX out of the rate byte.
                uint8_t rate = static_cast<uint8_t>(((regs.bx >> 8) & 3) << 5 | (regs.bx & 0x1F));
                // The command must go first: the keyboard takes the byte after F3h as its
                // parameter.
                machine_.out(KeyboardController::dataPort, keyboardCommandTypematic);
                machine_.out(KeyboardController::dataPort, rate);
            }
            break;
        case serviceStore: regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | (buffer_.push(regs.cx) ? 0 : 1)); break;
        // An unknown service returns with the registers unchanged.
        default: break;
    }
}

}  // namespace machine
