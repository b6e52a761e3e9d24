// SPDX-License-Identifier: MIT
#include "machine/keyboard/bios_key_buffer.h"

#include "machine/keyboard/bios_key_flags.h"
#include "machine/machine.h"

namespace machine {

// Keeps the BIOS key queue as a ring in the machine's BIOS data area, with head, tail and bounds
// stored as offsets from segment 0x0040. Keys enter at the tail and leave at the head. Queue
// operations spend time for each word through read and write, while initialise, count and at use
// memory directly and cost none. initialise must run first, since the others rely on the stored
// bounds.
uint16_t BiosKeyBuffer::read(uint32_t linear) {
    machine_.spend(machine_.cpu().memoryAccessNs);
    return machine_.memory().read16(linear);
}

void BiosKeyBuffer::write(uint32_t linear, uint16_t value) {
    machine_.spend(machine_.cpu().memoryAccessNs);
    machine_.memory().write16(linear, value);
}

void BiosKeyBuffer::initialise() {
    Memory& mem = machine_.memory();
    mem.write16(bda::keyboardBufferStart, keyflags::bufferStart);
    mem.write16(bda::keyboardBufferEnd, keyflags::bufferEnd);
    mem.write16(bda::keyboardHead, keyflags::bufferStart);
    mem.write16(bda::keyboardTail, keyflags::bufferStart);
}

uint16_t BiosKeyBuffer::advance(uint16_t offset) {
    offset = static_cast<uint16_t>(offset + 2);
    if (offset >= read(bda::keyboardBufferEnd)) offset = read(bda::keyboardBufferStart);
    return offset;
}

bool BiosKeyBuffer::push(uint16_t key) {
    uint16_t tail = read(bda::keyboardTail);
    uint16_t next = advance(tail);
    // One slot stays free, because a full ring would have head equal to tail and look empty: 16
    // words hold 15 keys. A further key is refused and nothing is written.
    if (next == read(bda::keyboardHead)) return false;
    write(bda::base + tail, key);
    write(bda::keyboardTail, next);
    return true;
}

bool BiosKeyBuffer::empty() { return read(bda::keyboardHead) == read(bda::keyboardTail); }

uint16_t BiosKeyBuffer::peek() { return read(bda::base + read(bda::keyboardHead)); }

// Does not test for an empty queue, where it would move the head past the tail; call empty first.
uint16_t BiosKeyBuffer::pop() {
    uint16_t head = read(bda::keyboardHead);
    uint16_t key = read(bda::base + head);
    write(bda::keyboardHead, advance(head));
    return key;
}

void BiosKeyBuffer::clear() { write(bda::keyboardHead, read(bda::keyboardTail)); }

int BiosKeyBuffer::count() const {
    const Memory& mem = machine_.memory();
    int start = mem.read16(bda::keyboardBufferStart);
    int size = mem.read16(bda::keyboardBufferEnd) - start;
    if (size <= 0) return 0;
    int used = mem.read16(bda::keyboardTail) - mem.read16(bda::keyboardHead);
    // Adding size corrects a tail that has wrapped below the head: with size 32 and used -28 this
    // gives 4 bytes, so 2 keys.
    return ((used % size) + size) % size / 2;
}

uint16_t BiosKeyBuffer::at(int index) const {
    const Memory& mem = machine_.memory();
    uint16_t start = mem.read16(bda::keyboardBufferStart);
    int size = mem.read16(bda::keyboardBufferEnd) - start;
    // index counts keys from the head, 0 being the oldest, and is not checked against count.
    int offset = mem.read16(bda::keyboardHead) - start + 2 * index;
    if (size > 0) offset %= size;
    return mem.read16(bda::base + start + static_cast<uint32_t>(offset));
}

}  // namespace machine
