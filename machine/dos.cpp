// SPDX-License-Identifier: MIT
#include "machine/dos.h"

#include "machine/errors.h"
#include "machine/machine.h"

namespace machine {
namespace {
constexpr uint16_t arenaFirstMcb = static_cast<uint16_t>(dosArenaStart >> 4);
constexpr uint16_t arenaParagraphs = static_cast<uint16_t>((dosArenaEnd - dosArenaStart) >> 4);
constexpr uint32_t maxPrintBytes = 0x10000;

uint8_t ah(const platform::Registers& r) { return static_cast<uint8_t>(r.ax >> 8); }
void setCarry(platform::Registers& r, bool on) {
    r.flags = on ? static_cast<uint16_t>(r.flags | platform::flagCarry)
                 : static_cast<uint16_t>(r.flags & ~platform::flagCarry);
}
}  // namespace

Dos::Dos(Machine& machine) : machine_(machine) {
    Memory& mem = machine_.memory();
    uint32_t mcb = static_cast<uint32_t>(arenaFirstMcb) << 4;
    mem.write8(mcb, 'Z');
    mem.write16(mcb + 1, 0);
    mem.write16(mcb + 3, arenaParagraphs - 1);
    machine_.installBiosHandler(0x21, [this](platform::Registers& r) { service(r); });
}

void Dos::service(platform::Registers& r) {
    switch (ah(r)) {
        case 0x02: {
            auto c = static_cast<uint8_t>(r.dx);
            if (machine_.onStandardOutput) machine_.onStandardOutput(&c, 1);
            toScreen(c);
            break;
        }
        case 0x09: print(r); break;
        case 0x25: machine_.setVector(static_cast<uint8_t>(r.ax), platform::FarPtr{r.dx, r.ds}); break;
        case 0x30:
            r.ax = 0x0005;  // DOS 5.0
            break;
        case 0x35: {
            platform::FarPtr v = machine_.vector(static_cast<uint8_t>(r.ax));
            r.bx = v.offset;
            r.es = v.segment;
            break;
        }
        case 0x48: {
            uint16_t segment = 0, largest = 0;
            if (allocate(r.bx, segment, largest)) {
                r.ax = segment;
                setCarry(r, false);
            } else {
                r.ax = errorNotEnoughMemory;
                r.bx = largest;
                setCarry(r, true);
            }
            break;
        }
        case 0x49:
            if (release(r.es)) {
                setCarry(r, false);
            } else {
                r.ax = errorBadBlock;
                setCarry(r, true);
            }
            break;
        case 0x4C: throw ProgramExit{static_cast<uint8_t>(r.ax)};
        default:
            setCarry(r, true);
            r.ax = 0x0001;  // invalid function
            break;
    }
}

void Dos::print(platform::Registers& r) {
    // The text runs from DS:DX up to, not including, the first "$".
    uint8_t chunk[256];
    size_t used = 0;
    for (uint32_t i = 0; i < maxPrintBytes; ++i) {
        uint8_t c = machine_.memory().read8(linearAddress(r.ds, static_cast<uint16_t>(r.dx + i)));
        if (c == '$') break;
        toScreen(c);
        chunk[used++] = c;
        if (used == sizeof chunk) {
            if (machine_.onStandardOutput) machine_.onStandardOutput(chunk, used);
            used = 0;
        }
    }
    if (used > 0 && machine_.onStandardOutput) machine_.onStandardOutput(chunk, used);
    r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | '$');
}

void Dos::toScreen(uint8_t c) {
    // Standard output is CON, the screen: DOS's console driver writes each
    // character with the video BIOS's teletype call, which moves the cursor,
    // wraps and scrolls. (The host's standard output gets the bytes too.)
    platform::Registers teletype;
    teletype.ax = static_cast<uint16_t>(0x0E00 | c);
    teletype.bx = 0x0007;  // page 0, light grey in graphics modes
    machine_.softwareInterrupt(0x10, teletype, false);
}

namespace {
// One memory control block and the block it heads.
struct Block {
    uint16_t mcb;  // segment of the MCB; the block's memory starts a paragraph later
    uint8_t kind;  // 'M': more follow, 'Z': the last
    uint16_t owner;
    uint16_t size;  // paragraphs
    uint32_t linear() const { return static_cast<uint32_t>(mcb) << 4; }
    bool last() const { return kind != 'M'; }
    uint16_t next() const { return static_cast<uint16_t>(mcb + 1 + size); }
};

Block readBlock(const Memory& mem, uint16_t mcb) {
    uint32_t at = static_cast<uint32_t>(mcb) << 4;
    return Block{mcb, mem.read8(at), mem.read16(at + 1), mem.read16(at + 3)};
}

void writeBlock(Memory& mem, const Block& b) {
    mem.write8(b.linear(), b.kind);
    mem.write16(b.linear() + 1, b.owner);
    mem.write16(b.linear() + 3, b.size);
}

// Walks the chain from the first MCB and gives the first block for which
// `stopAt` is true, or false at the end of the chain.
template <typename StopAt>
bool findBlock(const Memory& mem, Block& found, StopAt stopAt) {
    for (uint16_t at = arenaFirstMcb;;) {
        found = readBlock(mem, at);
        if (stopAt(found)) return true;
        if (found.last()) return false;
        at = found.next();
    }
}
}  // namespace

bool Dos::allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
    Memory& mem = machine_.memory();
    largest = 0;
    Block b;
    bool found = findBlock(mem, b, [&](const Block& block) {
        if (block.owner != 0) return false;
        if (block.size >= paragraphs) return true;
        if (block.size > largest) largest = block.size;
        return false;
    });
    if (!found) return false;
    if (b.size > paragraphs) {  // split: a free block after ours
        writeBlock(mem, Block{static_cast<uint16_t>(b.mcb + 1 + paragraphs), b.kind, 0,
                              static_cast<uint16_t>(b.size - paragraphs - 1)});
        b.kind = 'M';
        b.size = paragraphs;
    }
    b.owner = programPsp;
    writeBlock(mem, b);
    segment = static_cast<uint16_t>(b.mcb + 1);
    return true;
}

bool Dos::release(uint16_t segment) {
    Memory& mem = machine_.memory();
    Block b;
    if (!findBlock(mem, b, [&](const Block& block) { return static_cast<uint16_t>(block.mcb + 1) == segment; })) {
        return false;
    }
    b.owner = 0;
    writeBlock(mem, b);
    merge();
    return true;
}

void Dos::merge() {
    // Joins each free block with a free block after it, until none is left.
    Memory& mem = machine_.memory();
    Block b;
    while (findBlock(mem, b, [&](const Block& block) {
        return block.owner == 0 && !block.last() && readBlock(mem, block.next()).owner == 0;
    })) {
        Block after = readBlock(mem, b.next());
        writeBlock(mem, Block{b.mcb, after.kind, 0, static_cast<uint16_t>(b.size + 1 + after.size)});
    }
}

uint16_t Dos::largestFree() const {
    uint16_t largest = 0;
    Block b;
    findBlock(machine_.memory(), b, [&](const Block& block) {
        if (block.owner == 0 && block.size > largest) largest = block.size;
        return false;
    });
    return largest;
}

void Dos::reserve(uint16_t paragraphs) {
    uint16_t segment = 0, largest = 0;
    allocate(paragraphs, segment, largest);
}

}  // namespace machine
