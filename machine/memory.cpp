// SPDX-License-Identifier: MIT
#include "machine/memory.h"

#include <cstdio>
#include <cstring>

#include "machine/errors.h"

namespace machine {

// Routes each byte access to the attached video device, a host object of the program or plain RAM,
// tried in that order after the address is cut to 20 bits. Writes to ROM are dropped before the
// mappings are searched. The map calls fill the table that these lookups search, and the last
// mapping hit is kept to shorten the next search.
Memory::Memory() : ram_(new uint8_t[memorySize]) { std::memset(ram_.get(), 0, memorySize); }

const Memory::Mapping* Memory::findMapping(uint32_t linear) const {
    if (linear < programImageStart || linear >= nextImage_) return nullptr;
    // The subtraction is unsigned, so an address below the mapping wraps to a huge value and one
    // comparison checks both ends.
    if (lastHit_ != nullptr && linear - lastHit_->linear < lastHit_->size) return lastHit_;
    for (const Mapping& m : mappings_) {
        if (linear - m.linear < m.size) {
            lastHit_ = &m;
            return &m;
        }
    }
    return nullptr;
}

uint8_t Memory::read8(uint32_t linear) const {
    linear &= 0xFFFFF;
    if (isVideo(linear)) return video_ != nullptr ? video_->readVideo(linear) : 0xFF;
    if (const Mapping* m = findMapping(linear)) return m->host[linear - m->linear];
    return ram_[linear];
}

void Memory::write8(uint32_t linear, uint8_t value) {
    linear &= 0xFFFFF;
    if (isVideo(linear)) {
        if (video_ != nullptr) video_->writeVideo(linear, value);
        return;
    }
    if (linear >= biosRomStart) return;  // ROM
    if (const Mapping* m = findMapping(linear)) {
        if (!m->writable) readOnlyWrite(linear, value, *m);
        // Only objects the program holds writable are mapped writable.
        const_cast<uint8_t*>(m->host)[linear - m->linear] = value;
        return;
    }
    ram_[linear] = value;
}

uint16_t Memory::read16(uint32_t linear) const {
    // Each byte is masked by itself, so a word at FFFFFh takes its high byte from 00000h.
    return static_cast<uint16_t>(read8(linear) | (read8(linear + 1) << 8));
}

void Memory::write16(uint32_t linear, uint16_t value) {
    write8(linear, static_cast<uint8_t>(value));
    write8(linear + 1, static_cast<uint8_t>(value >> 8));
}

void Memory::readOnlyWrite(uint32_t linear, uint8_t value, const Mapping& m) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "a write of %02Xh to %04X:%04X (linear %05Xh) inside a read-only object of the program "
                  "(%u bytes from %04X:0000)",
                  value, linear >> 4, linear & 0xF, linear, m.size, m.linear >> 4);
    throw MachineFault(text);
}

uint32_t Memory::mapProgramObject(void* object, uint32_t size) {
    return map(static_cast<const uint8_t*>(object), size, true);
}

uint32_t Memory::mapReadOnlyProgramObject(const void* object, uint32_t size) {
    return map(static_cast<const uint8_t*>(object), size, false);
}

uint32_t Memory::map(const uint8_t* p, uint32_t size, bool writable) {
    for (Mapping& m : mappings_) {
        if (p >= m.host && p < m.host + m.size) {
            // Access only widens: a later read-only request leaves a writable mapping writable.
            if (writable) m.writable = true;
            return m.linear + static_cast<uint32_t>(p - m.host);
        }
    }
    // Rounds up to a paragraph: after 5 bytes at 10000h, the next object starts at 10010h.
    uint32_t base = (nextImage_ + 15) & ~15u;
    if (size == 0 || base + size > programImageEnd) return 0;
    mappings_.push_back(Mapping{base, size, p, writable});
    // push_back may move the vector's elements, which would leave the remembered pointer dangling.
    lastHit_ = nullptr;
    nextImage_ = base + size;
    return base;
}

}  // namespace machine
