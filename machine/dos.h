// SPDX-License-Identifier: MIT
// DOS's INT 21h services that a program like ours uses: print a "$"-ended
// string (AH=09h) and print a character (02h), both to the screen through the
// video BIOS and to the host's standard output, get/set a vector (35h/25h),
// version (30h), allocate/free memory (48h/49h) from a chain of memory
// control blocks, and terminate (4Ch).
//
// The arena: each block is preceded by a one-paragraph MCB, 'M' (more follow)
// or 'Z' (last), owner word (0 = free) and size word in paragraphs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace machine {

class Machine;

class Dos {
public:
    static constexpr uint16_t programPsp = 0x0060;  // the running program's PSP segment, owner of its blocks
    static constexpr uint16_t errorNotEnoughMemory = 8;
    static constexpr uint16_t errorBadBlock = 9;

    explicit Dos(Machine& machine);
    // The largest block that can be allocated now, in paragraphs.
    uint16_t largestFree() const;
    // For tests that need a fuller arena: marks `paragraphs` of it used.
    void reserve(uint16_t paragraphs);

private:
    void service(platform::Registers& r);
    void print(platform::Registers& r);
    void toScreen(uint8_t c);
    bool allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
    bool release(uint16_t segment);
    void merge();

    Machine& machine_;
};

}  // namespace machine
