// SPDX-License-Identifier: MIT
#include "tests/support/scripted_platform.h"

#include <cstdio>

namespace testing_support {

// Tests compare these strings literally, so a changed format breaks their expected lists. The hex
// widths are minimums with leading zeros, while delay passes are printed in decimal.
std::string Access::text() const {
    char t[128];
    switch (kind) {
        case Kind::in: std::snprintf(t, sizeof t, "in %03x %02x", port, value); break;
        case Kind::out: std::snprintf(t, sizeof t, "out %03x %02x", port, value); break;
        case Kind::outWord: std::snprintf(t, sizeof t, "outw %03x %04x", port, value); break;
        case Kind::cli: return "cli";
        case Kind::sti: return "sti";
        case Kind::pushf: return "pushf";
        case Kind::popf: std::snprintf(t, sizeof t, "popf %04x", value); break;
        case Kind::vecRead: std::snprintf(t, sizeof t, "vecread %02x", port); break;
        case Kind::vecWrite:
            std::snprintf(t, sizeof t, "vec %02x %04x:%04x", port, address.segment, address.offset);
            break;
        case Kind::jump: std::snprintf(t, sizeof t, "jump %04x:%04x", address.segment, address.offset); break;
        case Kind::videoBios:
            std::snprintf(t, sizeof t, "int10 ax=%04x bx=%04x cx=%04x dx=%04x", regs.ax, regs.bx, regs.cx, regs.dx);
            break;
        case Kind::keyboardPeek: return "int16 ax=0100";
        case Kind::dos: std::snprintf(t, sizeof t, "int21 ax=%04x bx=%04x dx=%04x", regs.ax, regs.bx, regs.dx); break;
        case Kind::farCall:
            std::snprintf(t, sizeof t, "call %04x:%04x bx=%04x ax=%04x cx=%04x dx=%04x di=%04x", address.segment,
                          address.offset, regs.bx, regs.ax, regs.cx, regs.dx, regs.di);
            break;
        case Kind::peek:
            std::snprintf(t, sizeof t, "peek %04x:%04x %02x", address.segment, address.offset, value);
            break;
        case Kind::poke:
            std::snprintf(t, sizeof t, "poke %04x:%04x %02x", address.segment, address.offset, value);
            break;
        case Kind::delay: std::snprintf(t, sizeof t, "delay %u", port); break;
    }
    return t;
}

// Exactly the range of linear(), which masks to 20 bits, so an unmapped address always has a byte
// here.
ScriptedPlatform::ScriptedPlatform() : memory(0x100000, 0) {}

std::vector<std::string> ScriptedPlatform::texts(std::initializer_list<Access::Kind> kinds) const {
    std::vector<std::string> out;
    for (const Access& a : log) {
        for (Access::Kind k : kinds) {
            if (a.kind == k) {
                out.push_back(a.text());
                // Stops at the first match, so a kind listed twice does not repeat the entry.
                break;
            }
        }
    }
    return out;
}

std::vector<std::string> ScriptedPlatform::portTexts() const {
    return texts({Access::Kind::in, Access::Kind::out, Access::Kind::outWord});
}

uint8_t* ScriptedPlatform::hostByte(platform::FarPtr p) {
    uint32_t at = linear(p);
    for (const Mapping& m : mappings_) {
        // The subtraction is unsigned: an address below the mapping wraps to a huge value and
        // fails the same comparison that rejects one past its end. 0xFFFF against a mapping at
        // 0x10000 gives 0xFFFFFFFF.
        if (at - m.linear < m.size) return m.host + (at - m.linear);
    }
    return &memory[at];
}

uint8_t ScriptedPlatform::portIn(uint16_t port) {
    // The handler runs before the entry is logged, because the entry records its answer.
    uint8_t v = onIn ? onIn(port) : 0xFF;
    Access a{Access::Kind::in};
    a.port = port;
    a.value = v;
    log.push_back(a);
    return v;
}

void ScriptedPlatform::portOut(uint16_t port, uint8_t value) {
    Access a{Access::Kind::out};
    a.port = port;
    a.value = value;
    log.push_back(a);
    // Called after logging, so a handler that looks at the log finds this write as its last entry.
    if (onOut) onOut(port, value);
}

void ScriptedPlatform::portOutWord(uint16_t port, uint16_t value) {
    Access a{Access::Kind::outWord};
    a.port = port;
    a.value = value;
    log.push_back(a);
    // The log keeps one word entry, but the handler sees two byte writes as on an 8-bit device:
    // "outw 3ce 050f" arrives as 0x0F on 0x3CE, then 0x05 on 0x3CF.
    if (onOut) {
        onOut(port, static_cast<uint8_t>(value));
        onOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    }
}

void ScriptedPlatform::portInString(uint16_t port, uint8_t* buffer, uint16_t count) {
    // Goes through portIn(), so each byte is asked for and logged as a single read.
    for (uint16_t i = 0; i < count; ++i) buffer[i] = portIn(port);
}

void ScriptedPlatform::portOutString(uint16_t port, const uint8_t* buffer, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) portOut(port, buffer[i]);
}

void ScriptedPlatform::disableInterrupts() {
    interruptsEnabled = false;
    log.push_back(Access{Access::Kind::cli});
}

void ScriptedPlatform::enableInterrupts() {
    interruptsEnabled = true;
    log.push_back(Access{Access::Kind::sti});
}

uint16_t ScriptedPlatform::saveFlags() {
    log.push_back(Access{Access::Kind::pushf});
    // Bit 1 is always set in the x86 flags register. Of the other flags only the interrupt flag is
    // modelled.
    return static_cast<uint16_t>(0x0002 | (interruptsEnabled ? platform::flagInterrupt : 0));
}

void ScriptedPlatform::restoreFlags(uint16_t flags) {
    Access a{Access::Kind::popf};
    a.value = flags;
    log.push_back(a);
    // Takes the state from the saved word instead of simply enabling, so a section entered with
    // interrupts off leaves them off.
    interruptsEnabled = (flags & platform::flagInterrupt) != 0;
}

platform::FarPtr ScriptedPlatform::readVector(uint8_t vector) {
    Access a{Access::Kind::vecRead};
    a.port = vector;
    log.push_back(a);
    return vectors[vector];
}

void ScriptedPlatform::writeVector(uint8_t vector, platform::FarPtr handler) {
    Access a{Access::Kind::vecWrite};
    a.port = vector;
    a.address = handler;
    log.push_back(a);
    vectors[vector] = handler;
}

// Gives each function one lasting address, so asking again returns the same one and tests can
// compare vectors. Addresses are 8 bytes apart in segment 0x0700: the third handler gets
// 0700:0010.
platform::FarPtr ScriptedPlatform::interruptHandlerAddress(platform::InterruptHandler handler) {
    for (auto& h : handlers_) {
        if (h.first == handler) return h.second;
    }
    platform::FarPtr at{static_cast<uint16_t>(handlers_.size() * 8), 0x0700};
    handlers_.emplace_back(handler, at);
    return at;
}

// Compares segment and offset, not the linear address: 0701:0000 does not find the handler at
// 0700:0010. An address that was never given out yields null.
platform::InterruptHandler ScriptedPlatform::handlerAt(platform::FarPtr address) const {
    for (const auto& h : handlers_) {
        if (h.second.segment == address.segment && h.second.offset == address.offset) return h.first;
    }
    return nullptr;
}

// Only recorded: no handler runs, and control returns to the caller.
void ScriptedPlatform::jumpToHandler(platform::FarPtr target) {
    Access a{Access::Kind::jump};
    a.address = target;
    log.push_back(a);
}

void ScriptedPlatform::videoBios(platform::Registers& regs) {
    Access a{Access::Kind::videoBios};
    // Copied before the handler can change them, so the log shows the registers going in.
    // dosCall() and farCall() keep the same order.
    a.regs = regs;
    log.push_back(a);
    if (onVideoBios) onVideoBios(regs);
}

uint16_t ScriptedPlatform::keyboardPeek() {
    log.push_back(Access{Access::Kind::keyboardPeek});
    return onKeyboardPeek ? onKeyboardPeek() : 0;
}

void ScriptedPlatform::dosCall(platform::Registers& regs) {
    Access a{Access::Kind::dos};
    a.regs = regs;
    log.push_back(a);
    if (onDos) onDos(regs);
}

void ScriptedPlatform::farCall(platform::FarPtr target, platform::Registers& regs) {
    Access a{Access::Kind::farCall};
    a.address = target;
    a.regs = regs;
    log.push_back(a);
    if (onFarCall) onFarCall(target, regs);
}

uint8_t ScriptedPlatform::peekByte(platform::FarPtr address) {
    // Memory has no callback: the value comes from the mapped object or from `memory`, and a test
    // prepares it there beforehand.
    uint8_t v = *hostByte(address);
    Access a{Access::Kind::peek};
    a.address = address;
    a.value = v;
    log.push_back(a);
    return v;
}

void ScriptedPlatform::pokeByte(platform::FarPtr address, uint8_t value) {
    Access a{Access::Kind::poke};
    a.address = address;
    a.value = value;
    log.push_back(a);
    *hostByte(address) = value;
}

// Made of two byte reads, low byte first, so the log shows two peeks and no word entry. pokeWord()
// mirrors this.
uint16_t ScriptedPlatform::peekWord(platform::FarPtr address) {
    uint8_t lo = peekByte(address);
    uint8_t hi = peekByte(platform::farOffset(address, 1));
    return static_cast<uint16_t>(lo | (hi << 8));
}

void ScriptedPlatform::pokeWord(platform::FarPtr address, uint16_t value) {
    pokeByte(address, static_cast<uint8_t>(value));
    pokeByte(platform::farOffset(address, 1), static_cast<uint8_t>(value >> 8));
}

void ScriptedPlatform::copyWordsToFar(platform::FarPtr destination, const void* source, uint16_t count) {
    const auto* b = static_cast<const uint8_t*>(source);
    // The counter is 32 bits wide, so the source index 2 * i keeps growing past 65535, while the
    // far offset is cut to 16 bits.
    for (uint32_t i = 0; i < count; ++i) {
        pokeWord(platform::farOffset(destination, static_cast<uint16_t>(2 * i)),
                 static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
    }
}

void ScriptedPlatform::copyToFar(platform::FarPtr destination, const void* source, uint16_t count) {
    const auto* b = static_cast<const uint8_t*>(source);
    for (uint16_t i = 0; i < count; ++i) pokeByte(platform::farOffset(destination, i), b[i]);
}

void ScriptedPlatform::copyFromFar(void* destination, platform::FarPtr source, uint16_t count) {
    auto* b = static_cast<uint8_t*>(destination);
    for (uint16_t i = 0; i < count; ++i) b[i] = peekByte(platform::farOffset(source, i));
}

// A pointer into an object already mapped gets an address inside that mapping: 0x23 bytes into one
// at 0x10000 gives 1002:0003. Otherwise the object is mapped anew. Only its raw pointer is kept
// and mappings are never removed, so the object must live as long as far accesses may reach it.
platform::FarPtr ScriptedPlatform::farAddressOf(const void* object, uint32_t size, bool) {
    const auto* p = static_cast<const uint8_t*>(object);
    for (const Mapping& m : mappings_) {
        if (p >= m.host && p < m.host + m.size) {
            uint32_t at = m.linear + static_cast<uint32_t>(p - m.host);
            return platform::FarPtr{static_cast<uint16_t>(at & 0xF), static_cast<uint16_t>(at >> 4)};
        }
    }
    // Rounded up to a paragraph, so a new object starts at offset 0 of its own segment. After a
    // 5-byte object at 0x10000 the next one lands at 0x10010, segment 0x1001.
    uint32_t at = (nextMapping_ + 15) & ~15u;
    mappings_.push_back(Mapping{at, size, const_cast<uint8_t*>(p)});
    nextMapping_ = at + size;
    return platform::FarPtr{0, static_cast<uint16_t>(at >> 4)};
}

// Does not wait; the passes are only logged, so tests can check a delay's length and place without
// spending the time.
void ScriptedPlatform::delayLoop(uint16_t passes) {
    Access a{Access::Kind::delay};
    a.port = passes;
    log.push_back(a);
}

}  // namespace testing_support
