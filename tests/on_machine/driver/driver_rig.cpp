// SPDX-License-Identifier: MIT
#include "tests/on_machine/driver/driver_rig.h"

#include <cmath>
#include <cstdio>

#include "host/assetkit/cmf_bytes.h"
#include "machine/binding/components.h"
#include "machine/errors.h"
#include "machine/memory.h"
#include "machine/opl2/opl2.h"
#include "machine/pit.h"
#include "machine/sound/sound_blaster.h"
#include "program/assets/assets.h"

namespace driver_test {

namespace {
uint32_t linear(platform::FarPtr p) { return machine::linearAddress(p.segment, p.offset); }
// 332 paragraphs of 16 bytes are 5,312 bytes. The same figure sizes the DOS request and the region
// replaySong lets the driver touch, so the two stay in step.
constexpr uint16_t driverBlockParagraphs = 332;
}  // namespace

// Adds the memory a block covers when its offset wraps at 64 KB. With start offset 0xFFF0 and 0x20
// bytes, 0x10 bytes lie before the wrap: one region takes those, a second takes the other 0x10
// from offset 0 of the same segment.
void CheckingBackend::allow(platform::FarPtr start, uint32_t bytes) {
    if (bytes == 0) return;
    uint32_t first = linear(start);
    uint32_t untilWrap = 0x10000u - start.offset;
    if (bytes <= untilWrap) {
        allowed.push_back({first, first + bytes});
    } else {
        allowed.push_back({first, first + untilWrap});
        uint32_t base = linear(platform::FarPtr{0, start.segment});
        allowed.push_back({base, base + (bytes - untilWrap)});
    }
}

// Tests each byte on its own, so an access may span two adjoining regions. An access is reported
// once, at its first byte outside them. The check only records: the callers carry out the access
// either way.
void CheckingBackend::check(platform::FarPtr a, uint32_t bytes, const char* what) {
    if (!checking) return;
    for (uint32_t i = 0; i < bytes; ++i) {
        uint32_t at = linear(platform::farOffset(a, static_cast<uint16_t>(i)));
        bool ok = false;
        for (const Region& r : allowed) ok = ok || (at >= r.first && at < r.end);
        if (!ok) {
            char text[80];
            std::snprintf(text, sizeof text, "%s at %04X:%04X (linear %05X)", what, a.segment,
                          static_cast<uint16_t>(a.offset + i), at);
            violations.emplace_back(text);
            return;
        }
    }
}

uint8_t CheckingBackend::peekByte(platform::FarPtr a) {
    check(a, 1, "read");
    // The log is separate from the region check: it fills while `watching` is set, whatever
    // `checking` says.
    if (watching) reads.push_back({linear(a), 1, false});
    return MachineBackend::peekByte(a);
}
void CheckingBackend::pokeByte(platform::FarPtr a, uint8_t v) {
    check(a, 1, "write");
    MachineBackend::pokeByte(a, v);
}
uint16_t CheckingBackend::peekWord(platform::FarPtr a) {
    check(a, 2, "read");
    return MachineBackend::peekWord(a);
}
void CheckingBackend::pokeWord(platform::FarPtr a, uint16_t v) {
    check(a, 2, "write");
    MachineBackend::pokeWord(a, v);
}
void CheckingBackend::copyWordsToFar(platform::FarPtr d, const void* s, uint16_t count) {
    check(d, 2u * count, "write");
    MachineBackend::copyWordsToFar(d, s, count);
}
void CheckingBackend::copyToFar(platform::FarPtr d, const void* s, uint16_t count) {
    check(d, count, "write");
    MachineBackend::copyToFar(d, s, count);
}
void CheckingBackend::copyFromFar(void* d, platform::FarPtr s, uint16_t count) {
    check(s, count, "read");
    const bool watched = watching;
    if (watched) reads.push_back({linear(s), count, true});
    watching = false;  // the copy may read byte by byte: one read, not many
    MachineBackend::copyFromFar(d, s, count);
    watching = watched;
}
void CheckingBackend::portOut(uint16_t port, uint8_t value) {
    // The OPL takes a register number at its base port and the data at the next one, so the number
    // must be remembered between the two writes.
    if (port == oplBase) oplIndex_ = value;
    if (port == oplBase + 1 && watching) {
        // Only a key bit going from 0 to 1 counts as a note. A voice register going from 0x12 to
        // 0x32 adds one; 0x32 to 0x36 changes the pitch of a held note and adds none.
        const uint8_t old = oplRegisters_[oplIndex_];
        constexpr uint8_t keyOn = 0x20, drumKeys = 0x1F;
        if (oplIndex_ >= 0xB0 && oplIndex_ <= 0xB8 && (value & keyOn) && !(old & keyOn)) ++keyOns;
        // One write to 0xBD can strike several drums, so the newly set bits are counted. From 0x28
        // to 0x39, bits 0x10 and 0x01 are new: two key-ons. Here 0x20 is the rhythm mode bit,
        // without which the drum bits count for nothing.
        if (oplIndex_ == 0xBD && (value & keyOn)) keyOns += static_cast<uint32_t>(__builtin_popcount(value & drumKeys & ~old));
    }
    // Kept up to date even when not watching, and only after the comparison above, so that the old
    // value is right whenever watching begins.
    if (port == oplBase + 1) oplRegisters_[oplIndex_] = value;
    MachineBackend::portOut(port, value);
}

void CheckingBackend::writeVector(uint8_t vector, platform::FarPtr handler) {
    // Vectors 8 and 9, timer and keyboard, are the two the driver may hook.
    if (checking && vector != 8 && vector != 9) violations.push_back("vector write " + std::to_string(vector));
    MachineBackend::writeVector(vector, handler);
}

DriverRig::DriverRig(const machine::MachineConfig& config) : m(config) {
    platform::installComponents(m);
    platform::Registers r;
    // DOS function 48h: paragraphs wanted in BX, the block's segment back in AX, carry set on
    // failure.
    r.ax = 0x4800;
    r.bx = driverBlockParagraphs;
    m.softwareInterrupt(0x21, r);
    if (r.flags & platform::flagCarry) throw machine::MachineFault("no DOS block for the driver");
    block = r.ax;
    for (uint32_t i = 0; i < assets::fmDriverImageBytes; ++i) m.memory().write8(linear(entry()) + i, assets::fmDriverImage[i]);
}

// The function number travels in BX. A far pointer argument goes in as offset in AX and segment in
// DX, hence the parameter order. All registers come back, so a test can also see which ones were
// preserved.
platform::Registers DriverRig::callRaw(int16_t function, uint16_t ax, uint16_t dx, uint16_t cx, uint16_t di) {
    platform::Registers r;
    r.bx = static_cast<uint16_t>(function);
    r.ax = ax;
    r.dx = dx;
    r.cx = cx;
    r.di = di;
    m.farCall(entry(), r);
    return r;
}

Answer DriverRig::call(int16_t function, uint16_t ax, uint16_t dx, uint16_t cx, uint16_t di) {
    platform::Registers r = callRaw(function, ax, dx, cx, di);
    return Answer{r.ax, r.dx};
}

// The base port has to be handed over before function -1 looks for the chip there. Answers 1 when
// the driver is installed, 0 when no FM chip was found.
uint16_t DriverRig::start() {
    call(-3, m.config().sound.basePort);
    return call(-1).ax;
}

void DriverRig::playSong(platform::FarPtr song) {
    auto word = [&](uint16_t at) {
        return static_cast<uint16_t>(peek(platform::farOffset(song, at)) |
                                     (peek(platform::farOffset(song, static_cast<uint16_t>(at + 1))) << 8));
    };
    platform::FarPtr instruments = platform::farOffset(song, word(sound::cmf::instrumentOffsetField));
    platform::FarPtr music = platform::farOffset(song, word(sound::cmf::musicOffsetField));
    auto ticks = static_cast<int16_t>(word(sound::cmf::ticksPerSecondField));
    // The PIT counts at 1,193,180 Hz: 96 ticks a second give 12,428. A rate of 0 is passed on as
    // divisor 0 instead of being divided by.
    int32_t divisor = ticks == 0 ? 0 : 1193180 / ticks;
    auto count = static_cast<uint16_t>(
        static_cast<int8_t>(peek(platform::farOffset(song, sound::cmf::instrumentCountField))));
    // The reset comes first because it brings back the driver's own instruments and would undo
    // function 2. The clock is set before function 6, which programs the PIT with it.
    call(8);
    call(4, static_cast<uint16_t>(divisor));
    if (instruments.offset != 0) call(2, instruments.offset, instruments.segment, count);
    call(6, music.offset, music.segment);
}

// The last byte lands at offset 0xFFFF: 0x30 bytes start at 0xFFD0. Data must fit in one segment.
platform::FarPtr DriverRig::placeAtSegmentEnd(const std::vector<uint8_t>& bytes, uint16_t segment) {
    platform::FarPtr at{static_cast<uint16_t>(0x10000 - bytes.size()), segment};
    for (size_t i = 0; i < bytes.size(); ++i) m.memory().write8(linear(at) + static_cast<uint32_t>(i), bytes[i]);
    return at;
}

// Without an OPL every register reads as 0.
uint8_t DriverRig::opl(uint8_t reg) {
    machine::Opl2* chip = m.soundBlaster().opl();
    return chip ? chip->peekRegister(reg) : 0;
}

// Example: 0xA0 = 0x44 and 0xB0 = 0x32 give F-number 0x244 = 580, block 4 and key on; 580 x 49,716
// / 2^16 is 440 Hz.
DriverRig::VoicePitch DriverRig::voicePitch(uint8_t v) {
    uint8_t high = opl(static_cast<uint8_t>(0xB0 + v));
    int fnum = opl(static_cast<uint8_t>(0xA0 + v)) | ((high & 0x03) << 8);
    int block = (high >> 2) & 7;
    return VoicePitch{(high & 0x20) != 0, block, fnum * chipRateHz * std::ldexp(1.0, block - 20)};
}

std::vector<uint8_t> makeCmf(const std::vector<std::vector<uint8_t>>& instruments, const std::vector<uint8_t>& music,
                             uint16_t ticksPerSecond) {
    auto instrumentBytes = static_cast<uint16_t>(sound::cmf::instrumentRecordBytes * instruments.size());
    std::vector<uint8_t> out(sound::cmf::headerBytes, 0);
    assetkit::CmfHeader header;
    header.musicOffset = static_cast<uint16_t>(sound::cmf::headerBytes + instrumentBytes);
    header.ticksPerQuarter = 48;
    header.ticksPerSecond = ticksPerSecond;
    header.instrumentCount = static_cast<uint16_t>(instruments.size());
    header.basicTempo = 120;
    assetkit::putCmfHeader(out, header);
    // Taken by value because each record is padded with zeros, or cut, to the fixed record size.
    for (auto record : instruments) {
        record.resize(sound::cmf::instrumentRecordBytes, 0);
        out.insert(out.end(), record.begin(), record.end());
    }
    out.insert(out.end(), music.begin(), music.end());
    return out;
}

// The carrier's level byte is 0, no attenuation, so a test reads the driver's volume straight from
// register 0x43. Both release rates are 0: a released note does not fade by itself.
std::vector<uint8_t> plainInstrument() {
    return {0x01, 0x01, 0x10, 0x00, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0};
}

std::vector<std::string> replaySong(const std::vector<uint8_t>& song, double seconds) {
    constexpr size_t headerBytes = 0x28;
    std::vector<std::string> problems;
    // A song of unusable size is skipped and counts as having no problems.
    if (song.size() < headerBytes || song.size() > 0x8000) return problems;
    DriverRig rig;
    platform::FarPtr oldTimer = rig.m.vector(8), oldKeyboard = rig.m.vector(9);
    if (rig.start() != 1) return {"initialise failed"};
    rig.call(1, statusByteAddress.offset, statusByteAddress.segment);

    // The song's own header says where its parts are; offsets that point
    // outside the file are folded back into it, so that everything the
    // driver is handed lies in the song.
    std::vector<uint8_t> bytes = song;
    auto word = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    // In a file of 0x100 bytes an offset of 0x0234 becomes 0x0034.
    auto fold = [&](size_t at) {
        uint16_t v = static_cast<uint16_t>(word(at) % bytes.size());
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    fold(0x06);
    fold(0x08);
    // Clock rates beyond 2 kHz only make the replay slow.
    auto ticks = static_cast<int16_t>(word(0x0C));
    // The rate is read as signed, so 40,000 is negative here and also falls back to 96.
    if (ticks <= 0 || ticks > 2000) {
        bytes[0x0C] = 96;
        bytes[0x0D] = 0;
    }
    platform::FarPtr at = rig.placeAtSegmentEnd(bytes, songSegment);
    uint16_t instrumentOffset = word(0x06);
    auto count = static_cast<uint8_t>(bytes[0x24]);

    CheckingBackend& b = rig.backend;
    b.allow(at, static_cast<uint32_t>(bytes.size()));
    // The loader hands the block over whenever its far offset is not 0.
    platform::FarPtr instruments = platform::farOffset(at, instrumentOffset);
    // Up to 255 records of 16 bytes can reach past the song's end, which is the segment's end;
    // allow() then splits the block at the wrap.
    if (instruments.offset != 0) b.allow(instruments, 16u * count);
    b.allow(rig.entry(), driverBlockParagraphs * 16u);
    b.allow(statusByteAddress, 1);
    b.checking = true;

    rig.playSong(at);
    rig.run(machine::secondsToNs(seconds));
    // Stopping and uninstalling still run under the checks; only afterwards can the vectors and
    // the PIT be compared with their state before start().
    rig.call(7);
    rig.call(-2);
    b.checking = false;
    problems = b.violations;
    // Cut before the restore checks add theirs, so a flood of bad accesses cannot hide those.
    if (problems.size() > 4) problems.resize(4);
    if (rig.m.vector(8).segment != oldTimer.segment || rig.m.vector(8).offset != oldTimer.offset)
        problems.push_back("vector 8 not restored");
    if (rig.m.vector(9).segment != oldKeyboard.segment || rig.m.vector(9).offset != oldKeyboard.offset)
        problems.push_back("vector 9 not restored");
    if (rig.m.pit().channel0Divisor() != 65536) problems.push_back("PIT left at a fast rate");
    return problems;
}

}  // namespace driver_test
