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
        case 0x09:
            print(r);
            break;
        case 0x25:
            machine_.setVector(static_cast<uint8_t>(r.ax), platform::FarPtr{r.dx, r.ds});
            break;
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
        case 0x4C:
            throw ProgramExit{static_cast<uint8_t>(r.ax)};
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

bool Dos::allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
    Memory& mem = machine_.memory();
    largest = 0;
    uint16_t at = arenaFirstMcb;
    for (;;) {
        uint32_t mcb = static_cast<uint32_t>(at) << 4;
        uint8_t kind = mem.read8(mcb);
        uint16_t owner = mem.read16(mcb + 1);
        uint16_t size = mem.read16(mcb + 3);
        if (owner == 0) {
            if (size >= paragraphs) {
                if (size > paragraphs) {  // split: a free block after ours
                    uint32_t rest = (static_cast<uint32_t>(at) + 1 + paragraphs) << 4;
                    mem.write8(rest, kind);
                    mem.write16(rest + 1, 0);
                    mem.write16(rest + 3, static_cast<uint16_t>(size - paragraphs - 1));
                    mem.write8(mcb, 'M');
                    mem.write16(mcb + 3, paragraphs);
                }
                mem.write16(mcb + 1, programPsp);
                segment = static_cast<uint16_t>(at + 1);
                return true;
            }
            if (size > largest) largest = size;
        }
        if (kind != 'M') return false;
        at = static_cast<uint16_t>(at + 1 + size);
    }
}

bool Dos::release(uint16_t segment) {
    Memory& mem = machine_.memory();
    uint16_t at = arenaFirstMcb;
    for (;;) {
        uint32_t mcb = static_cast<uint32_t>(at) << 4;
        uint8_t kind = mem.read8(mcb);
        uint16_t size = mem.read16(mcb + 3);
        if (static_cast<uint16_t>(at + 1) == segment) {
            mem.write16(mcb + 1, 0);
            merge();
            return true;
        }
        if (kind != 'M') return false;
        at = static_cast<uint16_t>(at + 1 + size);
    }
}

void Dos::merge() {
    Memory& mem = machine_.memory();
    uint16_t at = arenaFirstMcb;
    for (;;) {
        uint32_t mcb = static_cast<uint32_t>(at) << 4;
        uint8_t kind = mem.read8(mcb);
        uint16_t size = mem.read16(mcb + 3);
        if (kind != 'M') return;
        uint16_t next = static_cast<uint16_t>(at + 1 + size);
        uint32_t nextMcb = static_cast<uint32_t>(next) << 4;
        if (mem.read16(mcb + 1) == 0 && mem.read16(nextMcb + 1) == 0) {
            mem.write8(mcb, mem.read8(nextMcb));
            mem.write16(mcb + 3, static_cast<uint16_t>(size + 1 + mem.read16(nextMcb + 3)));
            continue;
        }
        at = next;
    }
}

uint16_t Dos::largestFree() const {
    const Memory& mem = machine_.memory();
    uint16_t largest = 0;
    uint16_t at = arenaFirstMcb;
    for (;;) {
        uint32_t mcb = static_cast<uint32_t>(at) << 4;
        uint16_t size = mem.read16(mcb + 3);
        if (mem.read16(mcb + 1) == 0 && size > largest) largest = size;
        if (mem.read8(mcb) != 'M') return largest;
        at = static_cast<uint16_t>(at + 1 + size);
    }
}

void Dos::reserve(uint16_t paragraphs) {
    uint16_t segment = 0, largest = 0;
    allocate(paragraphs, segment, largest);
}

}  // namespace machine
