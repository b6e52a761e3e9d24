// SPDX-License-Identifier: MIT
// A scripted platform with a VGA behind it: the SuperVGA extension registers
// of one chipset (or none), a VESA BIOS answer, a DAC with auto-increment, a
// retrace that comes every few status reads, and display memory that the
// graphics window maps by the chipset's own bank register. Every access is
// still logged by ScriptedPlatform.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/scripted_platform.h"

namespace testing_support {

enum class Chipset { plainVga, paradise, trident, et3000, et4000 };

struct ScriptedCard {
    Chipset chipset = Chipset::plainVga;
    uint16_t vesaAnswer = 0x4F00;   // AX after INT 10h AX=4F00h (unchanged: no VESA BIOS)
    // With a VESA BIOS: AX after AX=4F01h for mode 0x101, and the window
    // granularity in KB its information block gives; 4F05h positions count
    // in that unit.
    uint16_t vesaModeInfoAnswer = 0x004F;
    uint16_t vesaGranularityKb = 64;
    uint8_t gc09Start = 0x00;       // what GC 0x09 reads before anything is written
    uint8_t paradiseMemory = 0xC0;  // GC 0x0B bits 7-6 on a Paradise
    uint8_t seq0B = 0x00;           // SEQ 0x0B read (Trident version)
    uint8_t crtc33Start = 0x00;     // CRTC 0x33 before the test
    uint8_t crtc33Keeps = 0x00;     // bits of CRTC 0x33 that hold what is written
    bool segmentPresent = false;    // port 0x3CD answers at all (else reads 0xFF)
    uint8_t segmentKeeps = 0xFF;    // bits of 0x3CD that hold; the others read 0
    uint8_t segmentStart = 0x00;

    static ScriptedCard paradise(uint8_t memoryBits = 0xC0);
    static ScriptedCard trident(uint8_t version = 0x02);
    static ScriptedCard et3000();
    static ScriptedCard et4000();
    static ScriptedCard vesaOn(ScriptedCard card);
};

class ScriptedVga : public ScriptedPlatform {
public:
    static constexpr uint32_t screenBytes = 640u * 480u;
    static constexpr uint32_t textCellLinear = 0xB8000;

    explicit ScriptedVga(const ScriptedCard& card);

    ScriptedCard card;
    uint8_t gc[256]{}, seq[256]{}, crtc[256]{};
    uint8_t gcIndex = 0, seqIndex = 0, crtcIndex = 0;
    uint8_t segment = 0;
    uint16_t vesaWindow = 0;
    // The character byte of the top-left text cell as each Paradise bank
    // value shows it (bank value 0 is text memory itself).
    uint8_t pagedCell[256]{};

    // Display memory and how often each byte of the graphics screen was written.
    std::vector<uint8_t> vram;
    std::vector<uint8_t> writesAt;
    uint32_t windowBase() const;  // linear display address at A000:0000
    uint32_t bankChanges = 0;     // the window base moved to another bank

    // The DAC: 256 entries of red, green, blue.
    uint8_t dac[768]{};
    uint16_t dacReadAt = 0, dacWriteAt = 0;  // byte positions
    // The retrace: status reads go 0, 0, 1, 1, 0, 0, ... in bit 3.
    uint32_t statusReads = 0;
    uint32_t retraceEnds = 0;  // reads of 0 right after a read of 1
    // The scripted run's bound in time: past this many retraces (nearly three
    // minutes of a real VGA's) a read of the status throws.
    uint32_t retraceLimit = 10000;
    bool lastStatusHigh = false;
    // Retrace ends seen when each DAC data write happened.
    std::vector<uint32_t> dacWriteRetrace;

    uint16_t modeSets = 0;
    uint16_t lastMode = 0x03;

    void pokeByte(platform::FarPtr address, uint8_t value) override;
    uint8_t peekByte(platform::FarPtr address) override;

private:
    uint8_t readPort(uint16_t port);
    void writePort(uint16_t port, uint8_t value);
    void bios(platform::Registers& regs);
    void noteWindow(uint32_t before);
    bool pagedCellShown() const;
};

}  // namespace testing_support
