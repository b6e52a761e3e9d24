// SPDX-License-Identifier: MIT
#include "machine/vga/dac.h"

namespace machine {
namespace {
// Keeps the palette behind the index and data ports. An index write picks an entry and starts at
// red; every third data access moves on to the next entry, so one index write is enough to load or
// read back the whole palette.
constexpr uint8_t componentMask = 0x3F;  // the DAC keeps 6 bits; bits 7-6 read 0

uint8_t& component(Rgb& rgb, uint8_t which) { return which == 0 ? rgb.red : which == 1 ? rgb.green : rgb.blue; }
}  // namespace

void Dac::setReadIndex(uint8_t index) {
    readIndex_ = index;
    writeIndex_ = static_cast<uint8_t>(index + 1);
    component_ = 0;
    state_ = stateReading;
}

void Dac::setWriteIndex(uint8_t index) {
    writeIndex_ = index;
    readIndex_ = static_cast<uint8_t>(index - 1);
    component_ = 0;
    state_ = stateWriting;
}

void Dac::writeData(uint8_t value) {
    component(entries_[writeIndex_], component_) = value & componentMask;
    if (++component_ == 3) {
        component_ = 0;
        // The 8-bit index wraps, so entry 0 follows entry 255.
        ++writeIndex_;
    }
}

uint8_t Dac::readData() {
    uint8_t value = component(entries_[readIndex_], component_);
    if (++component_ == 3) {
        component_ = 0;
        ++readIndex_;
    }
    return value;
}

// Leaves component_ alone as well, so a half-written triple at the data port carries on.
void Dac::setEntry(uint8_t index, Rgb colour) {
    entries_[index] =
        Rgb{static_cast<uint8_t>(colour.red & componentMask), static_cast<uint8_t>(colour.green & componentMask),
            static_cast<uint8_t>(colour.blue & componentMask)};
}

}  // namespace machine
