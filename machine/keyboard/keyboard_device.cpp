// SPDX-License-Identifier: MIT
#include "machine/keyboard/keyboard_device.h"

#include <algorithm>

#include "machine/machine.h"

namespace machine {
namespace {
// Commands a keyboard takes from port 0x60, and its answers.
constexpr uint8_t commandSetLeds = 0xED;
constexpr uint8_t commandEcho = 0xEE;
constexpr uint8_t commandScanCodeSet = 0xF0;
constexpr uint8_t commandIdentify = 0xF2;
constexpr uint8_t commandTypematic = 0xF3;
constexpr uint8_t commandEnable = 0xF4;
constexpr uint8_t commandDisable = 0xF5;
constexpr uint8_t commandDefaults = 0xF6;
constexpr uint8_t commandResend = 0xFE;
constexpr uint8_t commandReset = 0xFF;
constexpr uint8_t replyAck = 0xFA;
constexpr uint8_t replyResend = 0xFE;
constexpr uint8_t replySelfTestPassed = 0xAA;
constexpr uint8_t replyEcho = 0xEE;
// A multifunction-II keyboard identifies as AB 83, which the 8042's
// translation turns into AB 41.
constexpr uint8_t identifyBytes[] = {0xAB, 0x41};

// One step of the typematic period: 4.17 ms (IBM: period = (8 + A) x 2^B x 4.17 ms,
// A = bits 0-2 and B = bits 3-4 of the rate byte).
constexpr Nanoseconds typematicStepNs = 4170 * nsPerMicrosecond;
constexpr Nanoseconds typematicDelayStepNs = 250 * nsPerMillisecond;  // bits 5-6: (n + 1) x 250 ms
}  // namespace

KeyboardDevice::KeyboardDevice(Machine& machine, std::function<void()> onData)
    : machine_(machine), onData_(std::move(onData)) {
    repeatSlot_ = machine_.scheduler().addSlot([this](Nanoseconds due) { onRepeat(due); });
}

// Bits 5-6 hold n: the default 2Bh has n = 1, so (1 + 1) x 250 = 500 ms.
Nanoseconds KeyboardDevice::typematicDelayNs() const {
    return (static_cast<Nanoseconds>((typematic_ >> 5) & 3) + 1) * typematicDelayStepNs;
}

// The default 2Bh has a = 3 and b = 1, so the period is (8 + 3) x 2 x 4.17 = 91.74 ms.
Nanoseconds KeyboardDevice::typematicPeriodNs() const {
    Nanoseconds a = typematic_ & 7;
    Nanoseconds b = (typematic_ >> 3) & 3;
    return (8 + a) * (Nanoseconds{1} << b) * typematicStepNs;
}

bool KeyboardDevice::isHeld(KeyCode key) const { return std::find(held_.begin(), held_.end(), key) != held_.end(); }

HeldModifiers KeyboardDevice::modifiers() const {
    HeldModifiers m;
    m.shift = isHeld(keyLeftShift) || isHeld(keyRightShift);
    m.ctrl = isHeld(keyLeftCtrl) || isHeld(keyRightCtrl);
    m.alt = isHeld(keyLeftAlt) || isHeld(keyRightAlt);
    return m;
}

void KeyboardDevice::press(KeyCode key, Nanoseconds at) {
    // With scanning off a press is not entered in held_ either, so enabling the keyboard later
    // does not make the key count as held.
    if (!scanning_) return;
    send(pressBytes(key, modifiers()), at);
    if (!repeats(key)) {
        // A key that does not repeat still ends the repeat of the one before.
        typematicKey_ = 0;
        machine_.scheduler().cancel(repeatSlot_);
        return;
    }
    // A second press without a release must not add the key twice: release() erases one entry, and
    // the other would keep the key held.
    if (!isHeld(key)) held_.push_back(key);
    typematicKey_ = key;
    machine_.scheduler().schedule(repeatSlot_, at + typematicDelayNs());
}

// The key leaves held_ even with scanning off, so a modifier let go meanwhile does not stay stuck.
// It leaves before modifiers() is read, so the break bytes depend on the keys still down.
void KeyboardDevice::release(KeyCode key, Nanoseconds at) {
    auto it = std::find(held_.begin(), held_.end(), key);
    if (it != held_.end()) held_.erase(it);
    // Letting go of an earlier key leaves the repeat of the latest one running.
    if (key == typematicKey_) {
        typematicKey_ = 0;
        machine_.scheduler().cancel(repeatSlot_);
    }
    if (scanning_) send(releaseBytes(key, modifiers()), at);
}

void KeyboardDevice::onRepeat(Nanoseconds due) {
    if (typematicKey_ == 0) return;
    // While bytes wait this repeat is skipped, but the next is still planned, counted from due so
    // that late handling does not stretch the period.
    if (queue_.empty()) send(repeatBytes(typematicKey_, modifiers()), due);
    machine_.scheduler().schedule(repeatSlot_, due + typematicPeriodNs());
}

// Bypasses scanning_ and held_, but still obeys the buffer limit.
void KeyboardDevice::injectByte(uint8_t value) { sendKeystroke(value, machine_.now()); }

void KeyboardDevice::send(const ScanBytes& bytes, Nanoseconds at) {
    for (uint8_t i = 0; i < bytes.count; ++i) sendKeystroke(bytes.bytes[i], at);
}

// With 15 bytes waiting, an extended key gets its E0 in as the 16th byte and its make code becomes
// FFh in the 17th place. The replaced byte counts as dropped too.
void KeyboardDevice::sendKeystroke(uint8_t value, Nanoseconds when) {
    if (queue_.size() >= bufferBytes) {
        ++dropped_;
        if (queue_.size() > bufferBytes) return;  // the overrun code is in already
        value = overrunCode;
    }
    sendAt(value, when);
}

void KeyboardDevice::sendAt(uint8_t value, Nanoseconds when) {
    queue_.push_back({value, when});
    onData_();
}

Nanoseconds KeyboardDevice::headReadyTime() const {
    if (queue_.empty()) return Scheduler::never;
    // For two bytes queued at 10 ms on an idle cable, the first is ready at 11 ms; if it is taken
    // at 15 ms, the second is ready at 16 ms.
    return std::max(queue_.front().queued, lastHandover_) + byteTransferNs;
}

// Call only while hasByte() is true, as front() of an empty deque is undefined.
uint8_t KeyboardDevice::takeByte(Nanoseconds at) {
    uint8_t value = queue_.front().value;
    queue_.pop_front();
    lastHandover_ = at;
    return value;
}

// Leaves held_ and leds_ alone; a key still down stops repeating until it is pressed again.
void KeyboardDevice::resetDefaults() {
    typematic_ = defaultTypematic;
    typematicKey_ = 0;
    machine_.scheduler().cancel(repeatSlot_);
}

void KeyboardDevice::command(uint8_t value) {
    Nanoseconds now = machine_.now();
    if (awaitingParameter_ != 0) {
        uint8_t cmd = awaitingParameter_;
        // Cleared at once so that just one byte is taken as the parameter: EDh, 02h sets leds_ to
        // 2, and the byte after that is a command again.
        awaitingParameter_ = 0;
        if (cmd == commandSetLeds) leds_ = value & 7;
        if (cmd == commandTypematic) typematic_ = value & 0x7F;
        sendAt(replyAck, now);
        return;
    }
    switch (value) {
        case commandSetLeds:
        case commandTypematic:
        case commandScanCodeSet:
            awaitingParameter_ = value;
            sendAt(replyAck, now);
            break;
        case commandEcho: sendAt(replyEcho, now); break;
        case commandIdentify:
            sendAt(replyAck, now);
            for (uint8_t b : identifyBytes) sendAt(b, now);
            break;
        case commandEnable:
            scanning_ = true;
            sendAt(replyAck, now);
            break;
        case commandDisable:
            scanning_ = false;
            resetDefaults();
            sendAt(replyAck, now);
            break;
        case commandDefaults:
            resetDefaults();
            sendAt(replyAck, now);
            break;
        case commandResend: sendAt(replyAck, now); break;
        case commandReset:
            // The basic assurance test clears the keyboard's buffer and takes
            // a few hundred milliseconds before AA comes.
            queue_.clear();
            resetDefaults();
            held_.clear();
            leds_ = 0;
            scanning_ = true;
            sendAt(replyAck, now);
            // The later queue time holds AA back in headReadyTime(): it is ready 301 ms after the
            // command at the earliest.
            sendAt(replySelfTestPassed, now + selfTestNs);
            break;
        default: sendAt(replyResend, now); break;
    }
}

}  // namespace machine
