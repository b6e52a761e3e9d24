// SPDX-License-Identifier: MIT
// The 1 MB real-mode address space.
//
//   00000-003FF  interrupt vector table
//   00400-004FF  BIOS data area
//   00500-06FFF  DOS and the program's PSP
//   07000-07FFF  the program's code: entry stubs of its interrupt handlers
//   10000-6FFFF  the program's image: its static records and assets
//   70000-9FFFF  DOS memory arena (INT 21h AH=48h)
//   A0000-BFFFF  video memory window (the VGA decides what it shows)
//   F0000-FFFFF  BIOS ROM: entry stubs of the BIOS services
//
// The program's image is not copied in: each static object of the program is
// mapped at a paragraph of its own, so that the program and the machine see the
// same bytes. A const object (an asset, a message) is mapped read-only, as it
// lies in the host's read-only memory: a write into it, by the program or by a
// service it asked to write there, is a machine fault naming the address.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace machine {

constexpr uint32_t linearAddress(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
}

constexpr uint32_t memorySize = 0x100000;
constexpr uint32_t programCodeStart = 0x07000;
constexpr uint32_t programCodeEnd = 0x08000;
constexpr uint32_t programImageStart = 0x10000;
constexpr uint32_t programImageEnd = 0x70000;
constexpr uint32_t dosArenaStart = 0x70000;
constexpr uint32_t dosArenaEnd = 0xA0000;
constexpr uint32_t videoWindowStart = 0xA0000;
constexpr uint32_t videoWindowEnd = 0xC0000;
constexpr uint32_t biosRomStart = 0xF0000;

// The VGA's side of the A0000-BFFFF window.
class VideoMemory {
public:
    virtual ~VideoMemory() = default;
    virtual uint8_t readVideo(uint32_t linear) = 0;
    virtual void writeVideo(uint32_t linear, uint8_t value) = 0;
};

class Memory {
public:
    Memory();

    uint8_t read8(uint32_t linear) const;
    void write8(uint32_t linear, uint8_t value);
    uint16_t read16(uint32_t linear) const;
    void write16(uint32_t linear, uint16_t value);

    bool isVideo(uint32_t linear) const { return linear >= videoWindowStart && linear < videoWindowEnd; }
    void attachVideo(VideoMemory* video) { video_ = video; }

    // Maps a host object of the program at the next free paragraph of the
    // image area and returns its linear address; an object already mapped
    // (or a pointer inside one) gives its existing address. Returns 0 when the
    // image area is full.
    uint32_t mapProgramObject(void* object, uint32_t size);
    // The same for a const object: its bytes can be read, and a write into
    // them throws MachineFault. A const object mapped again as writable
    // becomes writable (the program holds a writable pointer to it).
    uint32_t mapReadOnlyProgramObject(const void* object, uint32_t size);

    // Plain RAM and ROM, for the BIOS's own set-up (not the video window).
    uint8_t* raw() { return ram_.get(); }

private:
    struct Mapping {
        uint32_t linear;
        uint32_t size;
        const uint8_t* host;
        bool writable;
    };
    const Mapping* findMapping(uint32_t linear) const;
    uint32_t map(const uint8_t* object, uint32_t size, bool writable);
    [[noreturn]] static void readOnlyWrite(uint32_t linear, uint8_t value, const Mapping& m);

    std::unique_ptr<uint8_t[]> ram_;
    VideoMemory* video_ = nullptr;
    std::vector<Mapping> mappings_;
    uint32_t nextImage_ = programImageStart;
    mutable const Mapping* lastHit_ = nullptr;
};

}  // namespace machine
