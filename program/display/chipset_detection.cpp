// SPDX-License-Identifier: MIT
#include "program/display/chipset_detection.h"

#include "program/display/bank_routines.h"
#include "program/display/display_state.h"
#include "program/display/vga_registers.h"
#include "program/display/video_bios.h"
#include "program/loader/loader_state.h"
#include "platform/platform.h"

namespace display {
namespace {

// The Paradise bank test borrows the character byte of the top-left text
// cell: in text mode it lies in display memory that the bank register moves
// over (or, without such a register, stays put).
constexpr platform::FarPtr textCell{0x0000, 0xB800};
constexpr uint16_t paradisePatternFirst = 0x1234;
constexpr uint16_t paradisePatternSecond = 0x4321;
constexpr uint8_t paradiseTestFirstBank = 1;
constexpr uint8_t paradiseTestSecondBank = 0;

constexpr uint8_t et4000TestFirst = 0x0A;
constexpr uint8_t et4000TestSecond = 0x05;
constexpr uint8_t tsengTestFirst = 0xAA;
constexpr uint8_t tsengTestSecond = 0x55;

// The bank write routine and the two banks of the running bank test.
struct BankTest {
    BankWrite write;
    uint8_t firstBank;
    uint8_t secondBank;
};
BankTest bankTest;

// The VESA controller information block. Zero at program start (the
// signature is not preset, so a VESA BIOS fills at most 256 bytes); never read.
uint8_t vesaInfoBuffer[vesaInfoBufferBytes];
// Mode 0x101's information block, cleared before each query.
uint8_t vesaModeInfoBuffer[vesaModeInfoBufferBytes];

uint8_t readIndexed(uint16_t indexPort, uint8_t index) {
    platform::portOut(indexPort, index);
    return platform::portIn(static_cast<uint16_t>(indexPort + 1));
}

// Prepare, stimulate, observe, restore: a Paradise bank register that works
// keeps the two bytes in two places of display memory.
bool detectParadise() {
    // A Paradise GC 0x09 reads 0 after the BIOS set the text mode; anything
    // else is another card, and no Paradise register is written.
    if (readIndexed(gcIndexPort, paradiseBankIndex) != 0) return false;
    // The registers stay unlocked whatever the outcome.
    platform::portOutWord(gcIndexPort, indexedValue(paradiseLockIndex, paradiseUnlock));
    if (!testParadiseBanking(writeParadiseBank, paradiseTestFirstBank, paradiseTestSecondBank)) return false;
    // Only 512 KB or 1 MB of display memory holds 640 x 480 x 256.
    const auto memory =
        static_cast<uint8_t>(readIndexed(gcIndexPort, paradiseMemorySizeIndex) & paradiseMemorySizeMask);
    return memory > paradiseMemorySize256k;
}

bool detectVesa() {
    const platform::FarPtr buffer = platform::farAddressOf(vesaInfoBuffer, sizeof vesaInfoBuffer);
    platform::Registers regs;
    regs.ax = vesaControllerInfo;
    regs.es = buffer.segment;
    regs.di = buffer.offset;
    platform::videoBios(regs);
    // AL = 0x4F says the function exists, AH = 0 that it succeeded.
    return regs.ax == vesaSupported;
}

// Many VESA BIOSes move the window in steps finer than 64 KB (4 KB, 16 KB
// and 32 KB are common), and a bank number given as the position would then
// land inside the first 64 KB. So once a VESA BIOS has answered we ask for
// mode 0x101's window granularity and keep how many of its units make a
// 64 KB bank, as a shift. A BIOS that refuses the query, or a granularity
// that does not divide 64 KB, leaves the shift at 0: the bank number itself
// is the position, which is right for the 64 KB of most VESA BIOSes.
uint16_t vesaPositionShiftOfMode101() {
    for (uint8_t& b : vesaModeInfoBuffer) b = 0;
    const platform::FarPtr buffer = platform::farAddressOf(vesaModeInfoBuffer, sizeof vesaModeInfoBuffer);
    platform::Registers regs;
    regs.ax = vesaModeInfo;
    regs.cx = vesaMode640x480x256;
    regs.es = buffer.segment;
    regs.di = buffer.offset;
    platform::videoBios(regs);
    if (regs.ax != vesaSupported) return 0;
    const auto granularityKb = static_cast<uint16_t>(vesaModeInfoBuffer[vesaModeInfoGranularityAt] |
                                                     vesaModeInfoBuffer[vesaModeInfoGranularityAt + 1] << 8);
    for (uint16_t shift = 0; (vesaBankKb >> shift) != 0; ++shift) {
        if ((granularityKb << shift) == vesaBankKb) return shift;
    }
    return 0;
}

bool detectTrident() {
    const uint8_t version = readIndexed(seqIndexPort, tridentVersionIndex);
    return version >= tridentVersionLowest && version <= tridentVersionHighest;
}

// CRTC 0x33 keeps its low four bits only on an ET4000.
bool et4000ExtendedStartHolds(uint8_t value) {
    platform::portOutWord(crtcIndexPort, indexedValue(et4000ExtendedStartIndex, value));
    return (readIndexed(crtcIndexPort, et4000ExtendedStartIndex) & et4000ExtendedStartMask) == value;
}

bool tsengSegmentHolds(uint8_t value) {
    platform::portOut(tsengSegmentPort, value);
    return platform::portIn(tsengSegmentPort) == value;
}

enum class Tseng : uint8_t { none, et3000, et4000 };

Tseng detectTseng() {
    bool et4000Seen = false;
    const uint8_t savedExtendedStart = readIndexed(crtcIndexPort, et4000ExtendedStartIndex);
    const bool extendedStartHolds =
        et4000ExtendedStartHolds(et4000TestFirst) && et4000ExtendedStartHolds(et4000TestSecond);
    // The saved byte goes back on either outcome: a card that kept only part
    // of the test is not left with a changed display start.
    platform::portOutWord(crtcIndexPort, indexedValue(et4000ExtendedStartIndex, savedExtendedStart));
    if (extendedStartHolds) {
        et4000Seen = true;
        platform::portOut(herculesCompatPort, tsengKeyFirst);
        platform::portOut(colourModeControlPort, tsengKeySecond);
    }
    // Both Tsengs have a read/write segment select register.
    const uint8_t savedSegment = platform::portIn(tsengSegmentPort);
    const bool segmentHolds = tsengSegmentHolds(tsengTestFirst) && tsengSegmentHolds(tsengTestSecond);
    // Likewise restored on failure, so the window is not left moved.
    platform::portOut(tsengSegmentPort, savedSegment);
    if (!segmentHolds) return Tseng::none;
    return et4000Seen ? Tseng::et4000 : Tseng::et3000;
}

void found(uint16_t& kindFlag, BankRoutine routine) {
    kindFlag = 1;
    displayState.bankRoutine = routine;
    displayState.svgaFound = 1;
}

}  // namespace

void writeParadiseBank(uint8_t value) { platform::portOutWord(gcIndexPort, indexedValue(paradiseBankIndex, value)); }

bool testBankPattern(uint16_t pattern) {
    const auto low = static_cast<uint8_t>(pattern);
    const auto high = static_cast<uint8_t>(pattern >> 8);

    bankTest.write(bankTest.firstBank);
    const uint8_t oldFirst = platform::peekByte(textCell);
    platform::pokeByte(textCell, low);
    bankTest.write(bankTest.secondBank);
    const uint8_t oldSecond = platform::peekByte(textCell);
    platform::pokeByte(textCell, high);

    bankTest.write(bankTest.firstBank);
    const bool firstHolds = platform::peekByte(textCell) == low;
    bankTest.write(bankTest.secondBank);
    const bool secondHolds = platform::peekByte(textCell) == high;

    // Restore in the reverse order of saving: with a dead bank register both
    // banks are one byte, and oldFirst, written last, is its true old value.
    bankTest.write(bankTest.secondBank);
    platform::pokeByte(textCell, oldSecond);
    bankTest.write(bankTest.firstBank);
    platform::pokeByte(textCell, oldFirst);
    bankTest.write(0);
    return firstHolds && secondHolds;
}

bool testParadiseBanking(BankWrite write, uint8_t firstBank, uint8_t secondBank) {
    bankTest.write = write;
    bankTest.firstBank = firstBank;
    bankTest.secondBank = secondBank;
    return testBankPattern(paradisePatternFirst) && testBankPattern(paradisePatternSecond);
}

void detectChipset() {
    resetDetectedKind(bankNone);

    if (detectParadise()) {
        found(displayState.isParadise, bankParadise);
    } else if (detectVesa()) {
        found(displayState.isVesa, bankVesa);
        displayState.vesaPositionShift = vesaPositionShiftOfMode101();
    } else if (detectTrident()) {
        found(displayState.isTrident, bankTrident);
    } else {
        const Tseng tseng = detectTseng();
        if (tseng != Tseng::none) {
            found(displayState.isTseng, bankEt3000);
            if (tseng == Tseng::et4000) {
                displayState.isEt4000 = 1;
                displayState.bankRoutine = bankEt4000;
            }
        }
    }
    loader::loaderState.videoOk = displayState.svgaFound;
}

void resetVesaInfoBuffer() {
    for (uint8_t& b : vesaInfoBuffer) b = 0;
}

}  // namespace display
