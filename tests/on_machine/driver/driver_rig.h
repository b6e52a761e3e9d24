// SPDX-License-Identifier: MIT
// A machine with the FM music driver loaded the way the loader loads it (a
// DOS block from INT 21h AH=48h, the image copied to its offset 0), calls
// through a far call to block:0000, and a backend that checks every far
// memory access the driver makes against the regions it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/binding/machine_binding.h"

namespace driver_test {

// Far memory accesses outside the allowed regions are recorded here, as are
// vector writes other than 8 and 9.
class CheckingBackend : public platform::MachineBackend {
public:
    using MachineBackend::MachineBackend;

    struct Region {
        uint32_t first;
        uint32_t end;  // one past the last byte
    };
    bool checking = false;
    std::vector<Region> allowed;
    std::vector<std::string> violations;
    // Allows `bytes` bytes from `start`, wrapping inside its segment like a
    // 16-bit offset does.
    void allow(platform::FarPtr start, uint32_t bytes);

    uint8_t peekByte(platform::FarPtr a) override;
    void pokeByte(platform::FarPtr a, uint8_t v) override;
    uint16_t peekWord(platform::FarPtr a) override;
    void pokeWord(platform::FarPtr a, uint16_t v) override;
    void copyWordsToFar(platform::FarPtr d, const void* s, uint16_t count) override;
    void copyToFar(platform::FarPtr d, const void* s, uint16_t count) override;
    void copyFromFar(void* d, platform::FarPtr s, uint16_t count) override;
    void writeVector(uint8_t vector, platform::FarPtr handler) override;
    void portOut(uint16_t port, uint8_t value) override;

    // While `watching`: every far read (linear address and length; `record`
    // for a block copy, as instrument records are read) and every key that
    // goes on at the OPL2 at `oplBase`, a voice's key-on bit or a drum's
    // rhythm bit rising.
    struct Read {
        uint32_t linear, bytes;
        bool record;
    };
    bool watching = false;
    uint16_t oplBase = 0x228;
    std::vector<Read> reads;
    uint32_t keyOns = 0;

private:
    uint8_t oplIndex_ = 0;
    uint8_t oplRegisters_[256] = {};
    void check(platform::FarPtr a, uint32_t bytes, const char* what);
};

struct Answer {
    uint16_t ax;
    uint16_t dx;
};

class DriverRig {
public:
    explicit DriverRig(const machine::MachineConfig& config = machine::MachineConfig{});

    machine::Machine m;
    CheckingBackend backend{m};
    platform::ScopedBinding binding{backend};
    uint16_t block = 0;

    platform::FarPtr entry() const { return platform::FarPtr{0, block}; }
    Answer call(int16_t function, uint16_t ax = 0, uint16_t dx = 0, uint16_t cx = 0, uint16_t di = 0);
    // The registers as they come back.
    platform::Registers callRaw(int16_t function, uint16_t ax, uint16_t dx, uint16_t cx, uint16_t di);

    // -3 with the configured port, then -1; the initialise answer.
    uint16_t start();
    // The loader's song start: 8, 4 (1,193,180 / ticks per second), 2 (when
    // the instrument offset is not 0), 6.
    void playSong(platform::FarPtr song);
    // Copies bytes to the very end of a 64 KB segment.
    platform::FarPtr placeAtSegmentEnd(const std::vector<uint8_t>& bytes, uint16_t segment);
    void run(machine::Nanoseconds ns) { m.idleUntil(m.now() + ns); }
    uint8_t opl(uint8_t reg);
    // What voice `v` (0-8) is set to: keyed or not, its block and pitch in Hz.
    struct VoicePitch {
        bool keyed;
        int block;
        double hz;
    };
    VoicePitch voicePitch(uint8_t v);
    uint8_t peek(platform::FarPtr p) { return m.memory().read8(machine::linearAddress(p.segment, p.offset)); }
};

// The OPL2's sample rate: f = F-number x rate x 2^(block - 20).
constexpr double chipRateHz = 3579545.0 / 72.0;

// Where the rig puts things.
constexpr uint16_t songSegment = 0x8000;
constexpr platform::FarPtr statusByteAddress{0x0000, 0x9000};

// A CMF file: header (version 1.1, 0x28 bytes), the instrument records, the
// music block.
std::vector<uint8_t> makeCmf(const std::vector<std::vector<uint8_t>>& instruments, const std::vector<uint8_t>& music,
                             uint16_t ticksPerSecond = 96);
// A simple instrument record: sustained sine on both operators, carrier heard.
std::vector<uint8_t> plainInstrument();

// Plays `song` (taken as a CMF file) on a fresh machine whose every far
// access is checked: the song at the end of its segment, the instrument
// block as the header gives it, the driver block, the status byte. Runs the
// music for `seconds` of virtual time, stops and uninstalls. Returns the
// problems found, empty when none.
std::vector<std::string> replaySong(const std::vector<uint8_t>& song, double seconds);

}  // namespace driver_test
