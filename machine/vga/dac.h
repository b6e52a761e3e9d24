// SPDX-License-Identifier: MIT
// The VGA DAC: 256 colour registers of three 6-bit components, reached
// through a write index (3C8h), a read index (3C7h) and one data port (3C9h).
//
// Each index has its own counter, and each data access goes to its own
// direction's entry; one component counter (R, G, B) is shared. After the
// third component the index of that direction moves on by one. Writing an
// index port resets the component counter and also sets the other direction's
// index: 3C7h <- N makes the write index N+1, 3C8h <- N makes the read index
// N-1 (as dosbox-staging models the chip; real cards vary when a program
// switches direction without reloading an index).
#pragma once

#include <cstdint>

namespace machine {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;  // 6 bits each, 0-63
    bool operator==(const Rgb&) const = default;
};

class Dac {
public:
    static constexpr uint8_t stateWriting = 0x00;  // 3C7h reads this after 3C8h was written
    static constexpr uint8_t stateReading = 0x03;  // and this after 3C7h was written

    void setReadIndex(uint8_t index);                   // write to 3C7h
    void setWriteIndex(uint8_t index);                  // write to 3C8h
    void writeData(uint8_t value);                      // write to 3C9h
    uint8_t readData();                                 // read of 3C9h
    uint8_t state() const { return state_; }            // read of 3C7h
    uint8_t writeIndex() const { return writeIndex_; }  // read of 3C8h
    uint8_t pixelMask() const { return pixelMask_; }    // 3C6h
    void setPixelMask(uint8_t mask) { pixelMask_ = mask; }

    const Rgb& entry(uint8_t index) const { return entries_[index]; }
    // The BIOS's palette loads; they leave the indices alone.
    void setEntry(uint8_t index, Rgb colour);

private:
    Rgb entries_[256];
    uint8_t readIndex_ = 0, writeIndex_ = 0;
    uint8_t component_ = 0;  // 0 red, 1 green, 2 blue
    uint8_t state_ = stateWriting;
    uint8_t pixelMask_ = 0xFF;
};

}  // namespace machine
