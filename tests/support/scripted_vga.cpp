// SPDX-License-Identifier: MIT
#include "tests/support/scripted_vga.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace testing_support {

ScriptedCard ScriptedCard::paradise(uint8_t memoryBits) {
    ScriptedCard c;
    c.chipset = Chipset::paradise;
    c.paradiseMemory = memoryBits;
    return c;
}

ScriptedCard ScriptedCard::trident(uint8_t version) {
    ScriptedCard c;
    c.chipset = Chipset::trident;
    c.seq0B = version;
    return c;
}

// segmentKeeps stays 0xFF, so a value written to port 0x3CD reads back whole. The starting 0x40
// has its low three bits clear, so windowBase() begins at 0.
ScriptedCard ScriptedCard::et3000() {
    ScriptedCard c;
    c.chipset = Chipset::et3000;
    c.segmentPresent = true;
    c.segmentStart = 0x40;
    return c;
}

// crtc33Keeps sets this card apart from et3000(): the low four bits written to CRTC 0x33 read
// back, where the ET3000 card reads back 0.
ScriptedCard ScriptedCard::et4000() {
    ScriptedCard c;
    c.chipset = Chipset::et4000;
    c.segmentPresent = true;
    c.crtc33Keeps = 0x0F;
    return c;
}

// Takes its own copy and changes only the VESA answer, so the chipset's registers keep working
// beside the VESA BIOS.
ScriptedCard ScriptedCard::vesaOn(ScriptedCard c) {
    c.vesaAnswer = 0x004F;
    return c;
}

// Registers with a scripted starting value are seeded here; the rest start at 0. The three
// handlers capture this, so the object must stay at its address while they are in use.
ScriptedVga::ScriptedVga(const ScriptedCard& c) : card(c), vram(1024 * 1024, 0), writesAt(screenBytes, 0) {
    gc[0x09] = card.gc09Start;
    seq[0x0B] = card.seq0B;
    crtc[0x33] = card.crtc33Start;
    segment = card.segmentStart;
    onIn = [this](uint16_t port) { return readPort(port); };
    onOut = [this](uint16_t port, uint8_t value) { writePort(port, value); };
    onVideoBios = [this](platform::Registers& r) { bios(r); };
}

uint32_t ScriptedVga::windowBase() const {
    switch (card.chipset) {
        case Chipset::paradise: return uint32_t{gc[0x09]} * 4096;
        // The register already holds the inverted value that writePort stored: writing 0x01 stores
        // 0x03, which puts the window at 0x30000.
        case Chipset::trident: return uint32_t{static_cast<uint8_t>(seq[0x0E] & 0x0F)} * 65536;
        case Chipset::et3000: return uint32_t{static_cast<uint8_t>(segment & 0x07)} * 65536;
        case Chipset::et4000: return uint32_t{static_cast<uint8_t>(segment & 0x0F)} * 65536;
        case Chipset::plainVga: break;
    }
    // Only a plain VGA gets here, so 4F05h moves the window on no other chipset. Position 2 with
    // 64 KB granularity gives 131072.
    return card.vesaAnswer == 0x004F ? uint32_t{vesaWindow} * card.vesaGranularityKb * 1024 : 0;
}

// Callers take windowBase() before their change and pass it in, so selecting the current bank
// again counts as no change.
void ScriptedVga::noteWindow(uint32_t before) {
    if (windowBase() != before) ++bankChanges;
}

uint8_t ScriptedVga::readPort(uint16_t port) {
    switch (port) {
        case 0x3CF:
            // The memory size comes from the card, so writes to GC 0x0B cannot alter what is read
            // here.
            if (card.chipset == Chipset::paradise && gcIndex == 0x0B) return card.paradiseMemory;
            return gc[gcIndex];
        case 0x3C5: return seq[seqIndex];
        case 0x3D5: return crtc[crtcIndex];
        case 0x3CD:
            if (!card.segmentPresent) return 0xFF;
            return static_cast<uint8_t>(segment & card.segmentKeeps);
        case 0x3C9: {
            uint8_t v = dac[dacReadAt];
            dacReadAt = static_cast<uint16_t>((dacReadAt + 1) % 768);
            return v;
        }
        case 0x3DA: {
            // Reads 0 and 1 give low, 2 and 3 high; read 4 is low again and ends the first
            // retrace.
            bool high = (statusReads++ / 2) % 2 == 1;
            // The increment comes last in the condition, so it runs only on a fall from high to
            // low. With the default limit the 10001st retrace end throws.
            if (!high && lastStatusHigh && ++retraceEnds > retraceLimit) {
                // The scripted clock has run out: the code under test is stuck.
                throw std::runtime_error("the scripted VGA passed its bound of " + std::to_string(retraceLimit) +
                                         " retraces: the code under test does not finish");
            }
            lastStatusHigh = high;
            return high ? 0x08 : 0x00;
        }
        default: return 0xFF;
    }
}

void ScriptedVga::writePort(uint16_t port, uint8_t value) {
    const uint32_t before = windowBase();
    switch (port) {
        case 0x3CE: gcIndex = value; break;
        case 0x3CF:
            // Paradise PR0A-PR4 take writes only while PR5 holds 0x05.
            if (gcIndex >= 0x09 && gcIndex <= 0x0E) {
                // Other chipsets drop writes to these indexes. PR5 itself is GC 0x0F, outside the
                // range, so it can be written while the others are locked.
                if (card.chipset == Chipset::paradise && (gc[0x0F] & 0x07) == 0x05) gc[gcIndex] = value;
            } else {
                gc[gcIndex] = value;
            }
            break;
        case 0x3C4: seqIndex = value; break;
        case 0x3C5:
            // SEQ 0x0B keeps the scripted version, whatever is written.
            if (seqIndex == 0x0B) break;
            // The Trident page register inverts bit 1 on write.
            seq[seqIndex] = (card.chipset == Chipset::trident && seqIndex == 0x0E) ? value ^ 0x02 : value;
            break;
        case 0x3D4: crtcIndex = value; break;
        case 0x3D5: crtc[crtcIndex] = crtcIndex == 0x33 ? static_cast<uint8_t>(value & card.crtc33Keeps) : value; break;
        case 0x3CD:
            if (card.segmentPresent) segment = value;
            break;
        // Three bytes per colour: index 16 starts at byte 48, and index 255 at 765 still lies
        // inside the table.
        case 0x3C7: dacReadAt = static_cast<uint16_t>(value * 3); break;
        case 0x3C8: dacWriteAt = static_cast<uint16_t>(value * 3); break;
        case 0x3C9:
            dac[dacWriteAt] = value;
            dacWriteAt = static_cast<uint16_t>((dacWriteAt + 1) % 768);
            // One entry per byte, so a full colour adds three.
            dacWriteRetrace.push_back(retraceEnds);
            break;
        default: break;
    }
    noteWindow(before);
}

void ScriptedVga::bios(platform::Registers& r) {
    const uint32_t before = windowBase();
    if (r.ax == 0x4F00) {
        // Without a VESA BIOS the answer is 0x4F00, which leaves AX as the caller set it.
        r.ax = card.vesaAnswer;
    } else if (r.ax == 0x4F01 && card.vesaAnswer == 0x004F) {
        // The 256-byte mode information block: only the granularity word at 04h.
        const uint32_t block = (uint32_t{r.es} << 4) + r.di;
        for (uint32_t i = 0; i < 256; ++i) {
            // Splitting the linear address for each byte lets the block cross a segment's end:
            // 0x12345 becomes segment 0x1234, offset 5.
            const uint32_t at = block + i;
            *hostByte(platform::FarPtr{static_cast<uint16_t>(at & 0xF), static_cast<uint16_t>(at >> 4)}) =
                i == 4 ? static_cast<uint8_t>(card.vesaGranularityKb)
                       : i == 5 ? static_cast<uint8_t>(card.vesaGranularityKb >> 8) : 0;
        }
        r.ax = card.vesaModeInfoAnswer;
    } else if (r.ax == 0x4F02 && card.vesaAnswer == 0x004F) {
        ++modeSets;
        lastMode = r.bx;
        vesaWindow = 0;
        std::fill(vram.begin(), vram.end(), 0);
        r.ax = 0x004F;
    } else if (r.ax == 0x4F05 && card.vesaAnswer == 0x004F) {
        vesaWindow = r.dx;
        r.ax = 0x004F;
    } else if (r.ax == 0x1012) {
        const uint32_t table = (uint32_t{r.es} << 4) + r.dx;
        // Stops at the end of the DAC: BX=250 with CX=10 copies 18 bytes, not 30. This path
        // bypasses dacWriteAt and dacWriteRetrace.
        for (uint32_t i = 0; i < 3u * r.cx && r.bx * 3u + i < 768; ++i) {
            const uint32_t at = table + i;
            dac[r.bx * 3 + i] =
                *hostByte(platform::FarPtr{static_cast<uint16_t>(at & 0xF), static_cast<uint16_t>(at >> 4)});
        }
    } else if ((r.ax & 0xFF00) == 0x0000) {
        // A mode set clears display memory but leaves the bank registers and the writesAt counts
        // alone.
        ++modeSets;
        lastMode = r.ax & 0xFF;
        std::fill(vram.begin(), vram.end(), 0);
    }
    noteWindow(before);
}

uint8_t ScriptedVga::peekByte(platform::FarPtr address) {
    const uint32_t at = linear(address);
    // The text cell is matched by linear address, so B000:8000 finds it as well as B800:0000; the
    // graphics window is matched by segment.
    const bool paged = address.segment == 0xA000 || (at == textCellLinear && pagedCellShown());
    if (!paged) return ScriptedPlatform::peekByte(address);
    // Another Paradise bank shows another byte in the text cell's place.
    const uint8_t v = address.segment == 0xA000 ? vram[(windowBase() + address.offset) & 0xFFFFF] : pagedCell[gc[0x09]];
    // Paged reads do not reach the base class, so they are logged here.
    Access a{Access::Kind::peek};
    a.address = address;
    a.value = v;
    log.push_back(a);
    return v;
}

// Bank 0 shows real text memory, which the base class holds.
bool ScriptedVga::pagedCellShown() const { return card.chipset == Chipset::paradise && gc[0x09] != 0; }

void ScriptedVga::pokeByte(platform::FarPtr address, uint8_t value) {
    const uint32_t at = linear(address);
    if (address.segment == 0xA000) {
        Access a{Access::Kind::poke};
        a.address = address;
        a.value = value;
        log.push_back(a);
        // The mask wraps at 1 MB: Paradise bank 0xFF with offset 0x1000 lands on byte 0.
        const uint32_t target = (windowBase() + address.offset) & 0xFFFFF;
        vram[target] = value;
        // The count stops at 255; one more step would wrap it to 0 and make the byte look
        // unwritten.
        if (target < screenBytes && writesAt[target] < 255) ++writesAt[target];
        return;
    }
    if (at == textCellLinear && pagedCellShown()) {
        Access a{Access::Kind::poke};
        a.address = address;
        a.value = value;
        log.push_back(a);
        pagedCell[gc[0x09]] = value;
        return;
    }
    ScriptedPlatform::pokeByte(address, value);
}

}  // namespace testing_support
