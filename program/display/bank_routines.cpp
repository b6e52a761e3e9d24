// SPDX-License-Identifier: MIT
#include "program/display/bank_routines.h"

#include "program/display/display_state.h"
#include "program/display/vga_registers.h"
#include "program/display/video_bios.h"
#include "platform/platform.h"

namespace display {
void bankVesa(uint16_t bank) {
    // The position is in units of the window granularity: 64 KB / granularity
    // units make one bank (one unit unless detection learnt otherwise).
    // Window A is taken to be the one at A000 that the program writes.
    platform::Registers regs;
    regs.ax = vesaWindowControl;
    regs.bx = vesaSetWindowA;
    regs.dx = static_cast<uint16_t>(bank << displayState.vesaPositionShift);
    platform::videoBios(regs);
    // The BIOS may have changed the interrupt flag; it is on when we return.
    platform::enableInterrupts();
}

void bankEt3000(uint16_t bank) {
    // The same segment for reading and writing, 64 KB segments. Banks wrap at 8.
    const auto b = static_cast<uint8_t>(bank & et3000SegmentMask);
    platform::portOut(tsengSegmentPort, static_cast<uint8_t>(et3000Segment64k | (b << et3000ReadSegmentShift) | b));
    platform::enableInterrupts();
}

void bankEt4000(uint16_t bank) {
    // The KEY again on every change, in case something locked the extensions.
    platform::portOut(herculesCompatPort, tsengKeyFirst);
    platform::portOut(colourModeControlPort, tsengKeySecond);
    // The same segment for reading and writing. Banks wrap at 16.
    const auto b = static_cast<uint8_t>(bank & et4000SegmentMask);
    platform::portOut(tsengSegmentPort, static_cast<uint8_t>((b << et4000ReadSegmentShift) | b));
    platform::enableInterrupts();
}

void bankTrident(uint16_t) {
    // GC 0x06 bit 2 maps the 64 KB window at A000; the other bits stay as read.
    platform::portOut(gcIndexPort, gcMiscIndex);
    const uint8_t misc = platform::portIn(gcDataPort);
    platform::portOutWord(gcIndexPort, indexedValue(gcMiscIndex, static_cast<uint8_t>(misc | gcMiscWindowA000)));
    // Reading SEQ 0x0B switches the chip to its "new mode" register set, in
    // which SEQ 0x0E is the page register; so the read comes first each time.
    platform::portOut(seqIndexPort, tridentVersionIndex);
    (void)platform::portIn(seqDataPort);
    const auto page = static_cast<uint8_t>(static_cast<uint8_t>(displayState.currentBank) ^ tridentPageBitInverted);
    platform::portOutWord(seqIndexPort, indexedValue(tridentPageIndex, page));
    platform::enableInterrupts();
}

void bankParadise(uint16_t) {
    // Unlock again on every change, then PR0A := bank x 16, shifted in 8 bits
    // (banks wrap at 16).
    platform::portOutWord(gcIndexPort, indexedValue(paradiseLockIndex, paradiseUnlock));
    const auto steps =
        static_cast<uint8_t>(static_cast<uint8_t>(displayState.currentBank) << paradiseStepsPerBankShift);
    platform::portOutWord(gcIndexPort, indexedValue(paradiseBankIndex, steps));
    platform::enableInterrupts();
}

void bankNone(uint16_t) { platform::enableInterrupts(); }

}  // namespace display
