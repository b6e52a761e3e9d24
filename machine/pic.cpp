// SPDX-License-Identifier: MIT
#include "machine/pic.h"

namespace machine {

// Devices set bits in request_, deliverable() picks the IRQ the CPU may take, acknowledge() moves
// it to inService_ and returns its vector, and an end-of-interrupt write clears it. The registers
// hold one bit per IRQ, so the lowest set bit has the highest priority. A write to port 0x21 sets
// the mask only while initStep_ is 0; otherwise it is the next byte of an initialisation sequence.
void Pic::reset() {
    request_ = 0;
    inService_ = 0;
    // The BIOS leaves IRQ0 (timer), IRQ1 (keyboard) and IRQ2 (cascade) open.
    mask_ = 0xF8;
    vectorBase_ = 8;
    readInService_ = false;
    initStep_ = 0;
}

int Pic::deliverable() const {
    uint8_t pending = request_ & static_cast<uint8_t>(~mask_);
    if (pending == 0) return -1;
    for (int irq = 0; irq < 8; ++irq) {
        uint8_t bit = static_cast<uint8_t>(1u << irq);
        // Tested before the pending bit, so an IRQ in service also blocks itself: with inService_
        // = 0x02, IRQ0 still gets through but IRQ1 to IRQ7 give -1.
        if (inService_ & bit) return -1;  // this and every lower priority is blocked
        if (pending & bit) return irq;
    }
    return -1;
}

uint8_t Pic::acknowledge(int irq) {
    uint8_t bit = static_cast<uint8_t>(1u << irq);
    request_ &= static_cast<uint8_t>(~bit);
    inService_ |= bit;
    return static_cast<uint8_t>(vectorBase_ + irq);
}

uint8_t Pic::readPort(uint16_t port) {
    if (port == maskPort) return mask_;
    return readInService_ ? inService_ : request_;
}

void Pic::writePort(uint16_t port, uint8_t value) {
    if (port == commandPort) {
        if (value & 0x10) {  // ICW1
            initStep_ = 2;
            needIcw4_ = (value & 0x01) != 0;
            mask_ = 0;
            inService_ = 0;
            return;
        }
        if ((value & 0x18) == 0x00) {  // OCW2
            uint8_t command = value & 0xE0;
            if (command == 0x20) {  // non-specific EOI: the highest priority in service
                for (int irq = 0; irq < 8; ++irq) {
                    if (inService_ & (1u << irq)) {
                        inService_ &= static_cast<uint8_t>(~(1u << irq));
                        break;
                    }
                }
            } else if (command == 0x60) {  // specific EOI
                inService_ &= static_cast<uint8_t>(~(1u << (value & 7)));
            }
            return;
        }
        if ((value & 0x18) == 0x08) {  // OCW3
            if (value & 0x02) readInService_ = (value & 0x01) != 0;
        }
        return;
    }
    // port 0x21
    if (initStep_ == 2) {
        vectorBase_ = value & 0xF8;
        initStep_ = 3;
    } else if (initStep_ == 3) {
        // This byte's value is dropped, but the step must still be counted, or the next byte would
        // be misread.
        initStep_ = needIcw4_ ? 4 : 0;
    } else if (initStep_ == 4) {
        initStep_ = 0;
    } else {
        mask_ = value;
    }
}

}  // namespace machine
