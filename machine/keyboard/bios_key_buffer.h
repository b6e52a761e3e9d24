// SPDX-License-Identifier: MIT
// The BIOS's type-ahead ring at 0040:001E: 16 words of scan<<8 | ASCII, head
// at 0040:001A (next to read) and tail at 0040:001C (next free), both offsets
// from segment 0x0040; the bounds come from 0040:0080 and 0040:0082 as on an
// AT. head == tail means empty, so 15 keys fit; a key for a full ring is lost.
// Accesses are charged to the clock like the BIOS's own memory accesses.
#pragma once

#include <cstdint>

namespace machine {

class Machine;

class BiosKeyBuffer {
public:
    explicit BiosKeyBuffer(Machine& machine) : machine_(machine) {}

    // Sets the bounds and empties the ring (POST).
    void initialise();
    // false when the ring is full and the key was dropped.
    bool push(uint16_t key);
    bool empty();
    uint16_t peek();  // the word at the head; only when not empty
    uint16_t pop();   // removes and returns the head word; only when not empty
    void clear();     // head = tail

    // Side-effect-free: the keys waiting, oldest first (for tests and the trace).
    int count() const;
    uint16_t at(int index) const;

private:
    uint16_t read(uint32_t linear);
    void write(uint32_t linear, uint16_t value);
    uint16_t advance(uint16_t offset);
    Machine& machine_;
};

}  // namespace machine
