// SPDX-License-Identifier: MIT
// The keyboard itself: the keys held down, the typematic repeat, the bytes it
// has yet to send to the controller, and its answers to commands.
//
// Bytes travel one at a time over the keyboard cable, 11 bits at the
// keyboard's clock of about 11 kHz: about a millisecond a byte. The keyboard
// starts sending a byte once the controller has taken the one before; the
// controller decides when it takes it (KeyboardController).
//
// The keyboard's own buffer holds 16 bytes (the one on its way included).
// When it is full the keyboard puts the overrun code in a 17th place and
// drops every keystroke byte after it until there is room again (IBM keyboard
// technical reference); with the 8042's translation on, the overrun code
// reaches port 0x60 as FFh. Answers to commands always get through. Keys typed faster than the cable carries them are
// therefore lost, never held back for seconds.
//
// Typematic: the key pressed last repeats its make code while it is held; no
// break code is sent until it is released. Power-on default (IBM keyboard
// technical reference, rate byte 2Bh): 500 ms delay, then 10.9 repeats a
// second. Command F3h changes both. A repeat is only sent when every earlier
// byte has gone to the controller, so a program that stops reading sees one
// repeat waiting, not a backlog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "machine/clock.h"
#include "machine/keyboard/key_codes.h"
#include "machine/keyboard/scan_codes.h"

namespace machine {

class Machine;

class KeyboardDevice {
public:
    static constexpr Nanoseconds byteTransferNs = 1 * nsPerMillisecond;
    static constexpr uint8_t defaultTypematic = 0x2B;  // 500 ms, 10.9 a second
    static constexpr Nanoseconds selfTestNs = 300 * nsPerMillisecond;
    static constexpr size_t bufferBytes = 16;
    static constexpr uint8_t overrunCode = 0xFF;

    // `onData` is called whenever a byte is queued, so the controller can
    // plan its next load.
    KeyboardDevice(Machine& machine, std::function<void()> onData);

    // `at` is when it happens: now, or the due time of a scheduled action
    // (the machine's clock may already have run past it).
    void press(KeyCode key, Nanoseconds at);
    void release(KeyCode key, Nanoseconds at);
    // A raw byte on the keyboard line, as if the keyboard had sent it.
    void injectByte(uint8_t value);
    // A byte the controller passes on from port 0x60.
    void command(uint8_t value);

    bool hasByte() const { return !queue_.empty(); }
    // When the first waiting byte has come over the cable.
    Nanoseconds headReadyTime() const;
    uint8_t takeByte(Nanoseconds at);

    // Side-effect-free state, for tests and the trace.
    bool isHeld(KeyCode key) const;
    Nanoseconds typematicDelayNs() const;
    Nanoseconds typematicPeriodNs() const;
    uint8_t leds() const { return leds_; }
    size_t bytesWaiting() const { return queue_.size(); }
    // Bytes lost to a full buffer since power-on.
    uint64_t bytesDropped() const { return dropped_; }

private:
    struct Pending {
        uint8_t value;
        Nanoseconds queued;
    };
    void send(const ScanBytes& bytes, Nanoseconds at);
    // A byte of a key's scan code: subject to the buffer's 16 bytes.
    void sendKeystroke(uint8_t value, Nanoseconds when);
    // Any byte, the answers to commands too: those are never dropped, so a
    // BIOS that waits for an acknowledgement gets it even in a flood of keys.
    void sendAt(uint8_t value, Nanoseconds when);
    void onRepeat(Nanoseconds due);
    void resetDefaults();
    HeldModifiers modifiers() const;

    Machine& machine_;
    std::function<void()> onData_;
    std::deque<Pending> queue_;
    Nanoseconds lastHandover_ = 0;
    uint64_t dropped_ = 0;
    std::vector<KeyCode> held_;
    KeyCode typematicKey_ = 0;
    uint8_t typematic_ = defaultTypematic;
    uint8_t leds_ = 0;
    uint8_t awaitingParameter_ = 0;  // the command whose parameter byte comes next
    bool scanning_ = true;
    int repeatSlot_;
};

}  // namespace machine
