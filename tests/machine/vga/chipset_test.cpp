// SPDX-License-Identifier: MIT
// Each chipset personality against the probes and bank writes that software
// uses on it: what its registers read back, what its locks do, and which
// display memory a window write reaches.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/machine/vga/vga_fixture.h"

namespace {

using machine::Machine;
using machine::VideoCard;
using namespace vgatest;

// Selects the 64 KB bank n for reads and writes, as the loader's bank routines do.
using BankSelect = std::function<void(Machine&, uint8_t)>;

// Writing 05h to GC 0Fh has to come first, since a locked chip drops writes to GC 09h. That
// register counts in 4 KB steps, so the bank number moves up four bits: bank 3 becomes 30h, which
// is 48 steps of 4 KB, or display address 30000h.
void paradiseBank(Machine& m, uint8_t n) {
    writeIndexed(m, gcPort, 0x0F, 0x05);
    writeIndexed(m, gcPort, 0x09, static_cast<uint8_t>(n << 4));
}
void tridentBank(Machine& m, uint8_t n) {
    uint8_t misc = readIndexed(m, gcPort, 0x06);
    writeIndexed(m, gcPort, 0x06, misc | 0x04);
    // The value is discarded: the read itself switches SEQ 0Eh to its new-mode register. Without
    // it the bank number below could go to the separate old-mode register.
    readIndexed(m, seqPort, 0x0B);
    // New mode stores the value with bit 1 inverted, so flipping that bit beforehand cancels out:
    // bank 3 is written as 01h and held as 03h.
    writeIndexed(m, seqPort, 0x0E, n ^ 0x02);
}
// Puts the bank in both three-bit fields so that reads and writes reach the same 64 KB; bank 3
// gives 40h + 18h + 03h = 5Bh. A bank above 7 would spill into the neighbouring bits. Bit 6 stays
// set, as the ET3000 mode set leaves it.
void et3000Bank(Machine& m, uint8_t n) { m.out(0x3CD, static_cast<uint8_t>(0x40 | n << 3 | n)); }
// The high nibble of 3CDh selects the bank for reads and the low nibble the one for writes. Both
// must carry n, or a byte written through the window would not read back there: bank 3 gives 33h.
// The two writes before it are the key that opens the configuration registers.
void et4000Bank(Machine& m, uint8_t n) {
    m.out(0x3BF, 0x03);
    m.out(0x3D8, 0xA0);
    m.out(0x3CD, static_cast<uint8_t>(n << 4 | n));
}
// DX is a window position counted in the BIOS's granularity, so it equals the bank number only at
// 64 KB. With a 4 KB granularity bank 3 would be position 48.
void vesaBank(Machine& m, uint8_t n) { EXPECT_EQ(int10(m, 0x4F05, 0x0000, 0, n).ax, 0x004F); }

struct BankCase {
    const char* name;
    VideoCard card;
    bool vesaBios;
    // AX for the mode-set call: the card's own mode number in AL, or 4F02h for the VESA function.
    uint16_t modeAx;
    BankSelect select;
};

class BankWrites : public ::testing::TestWithParam<BankCase> {};

// Checks each write from two sides. displayByte takes an absolute display memory address and shows
// where the byte landed, while readByte goes back through the window and shows that the read bank
// moved together with the write bank.
TEST_P(BankWrites, AWindowWriteLandsInTheSelectedBank) {
    const BankCase& c = GetParam();
    // Every bank of each memory size that has the 640x480x256 mode, not only
    // the five the picture uses (with 256 KB the BIOS refuses the mode).
    for (uint32_t memoryBytes : {512u * 1024, 1024u * 1024}) {
        SCOPED_TRACE(std::to_string(memoryBytes / 1024) + " KB");
        const machine::MachineConfig config = configFor(c.card, memoryBytes, c.vesaBios);
        Machine m(config);
        setMode(m, c.modeAx);
        ASSERT_TRUE(m.vga().isGraphicsMode());
        // The card may hold less than was asked for, so the bank count comes from the installed
        // size. An ET3000 asked for 1 MB has 8 banks; counting 16 would overflow the three-bit
        // fields of its bank register.
        const uint32_t installed = machine::installedMemoryBytes(config.video);
        ASSERT_EQ(m.vga().displayMemoryBytes(), installed);
        EXPECT_EQ(installed, c.card == VideoCard::et3000 ? 512u * 1024 : memoryBytes) << "an ET3000 has 512 KB at most";
        const auto banks = static_cast<uint8_t>(installed / 0x10000);
        for (uint8_t bank = 0; bank < banks; ++bank) {
            c.select(m, bank);
            // The first and last bytes of the window are included so that a bank base that is
            // slightly off, or a window shorter than 64 KB, shows up.
            for (uint16_t offset : {0x0000, 0x1234, 0xFFFF}) {
                // Different for each bank at a given offset, and within a byte: bank 1 writes 37h,
                // 3Bh and 46h at the three offsets, and bank 15 reaches at most A8h.
                uint8_t value = static_cast<uint8_t>(0x30 + bank * 7 + (offset & 0x0F));
                m.writeByte(graphicsWindow + offset, value);
                EXPECT_EQ(m.vga().displayByte(bank * 0x10000u + offset), value) << "bank " << int(bank);
                EXPECT_EQ(m.readByte(graphicsWindow + offset), value) << "bank " << int(bank);
            }
        }
        // Each bank kept its own bytes: none was an alias of another.
        for (uint8_t bank = 0; bank < banks; ++bank) {
            // The 4 is the low nibble of offset 1234h, as in the first pass; bank 2 must still
            // hold 30h + 0Eh + 4 = 42h. This has to wait until all banks are written, because a
            // later write is what would overwrite an alias.
            EXPECT_EQ(m.vga().displayByte(bank * 0x10000u + 0x1234), static_cast<uint8_t>(0x30 + bank * 7 + 4))
                << "bank " << int(bank);
        }
    }
    Machine m(configFor(c.card, 1024 * 1024, c.vesaBios));
    setMode(m, c.modeAx);
    // Bank 3 is not bank 2: a write there leaves bank 2 alone.
    c.select(m, 2);
    m.writeByte(graphicsWindow + 0x100, 0xAB);
    c.select(m, 3);
    m.writeByte(graphicsWindow + 0x100, 0xCD);
    EXPECT_EQ(m.vga().displayByte(0x20100), 0xAB);
    EXPECT_EQ(m.vga().displayByte(0x30100), 0xCD);
}

// The names become part of the test names, so GoogleTest needs them unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Chipsets, BankWrites,
                         ::testing::Values(BankCase{"paradise", VideoCard::paradise, false, 0x005F, paradiseBank},
                                           BankCase{"trident", VideoCard::trident, false, 0x005D, tridentBank},
                                           BankCase{"et3000", VideoCard::et3000, false, 0x002E, et3000Bank},
                                           BankCase{"et4000", VideoCard::et4000, false, 0x002E, et4000Bank},
                                           BankCase{"vesa", VideoCard::vesa, false, 0x4F02, vesaBank},
                                           BankCase{"vesaOnEt4000", VideoCard::et4000, true, 0x4F02, vesaBank},
                                           BankCase{"vesaOnTrident", VideoCard::trident, true, 0x4F02, vesaBank},
                                           BankCase{"vesaOnParadise", VideoCard::paradise, true, 0x4F02, vesaBank},
                                           BankCase{"vesaOnVga", VideoCard::vga, true, 0x4F02, vesaBank}),
                         [](const auto& info) { return std::string(info.param.name); });

// The probes, card by card: what each of them reads on every card.
struct ProbeResult {
    uint8_t gc09Locked;      // GC 09h before any unlock
    bool paradiseBanking;    // GC 09h keeps a value after PR5 <- 05h
    uint8_t gc0bMemory;      // GC 0Bh bits 7-6 after the unlock
    uint8_t seq0b;           // SEQ 0Bh
    uint8_t seq0eAfterZero;  // SEQ 0Eh after writing 00h in new mode
    uint8_t crtc33;          // CRTC 33h after writing 0Ah
    uint8_t port3cd;         // 3CDh after writing AAh
};

// The order matters. GC 09h is read before the unlock that would open it, and SEQ 0Bh is read
// before SEQ 0Eh is written, because that read puts a Trident into new mode.
ProbeResult probe(Machine& m) {
    ProbeResult p{};
    p.gc09Locked = readIndexed(m, gcPort, 0x09);
    writeIndexed(m, gcPort, 0x0F, 0x05);
    writeIndexed(m, gcPort, 0x09, 0x21);
    p.paradiseBanking = readIndexed(m, gcPort, 0x09) == 0x21;
    // Puts the bank back to 0 after the test value.
    writeIndexed(m, gcPort, 0x09, 0x00);
    p.gc0bMemory = readIndexed(m, gcPort, 0x0B) & 0xC0;
    p.seq0b = readIndexed(m, seqPort, 0x0B);
    writeIndexed(m, seqPort, 0x0E, 0x00);
    p.seq0eAfterZero = readIndexed(m, seqPort, 0x0E) & 0x0F;
    // Tells the two Tseng chips apart: both keep AAh at 3CDh, but the ET4000 alone returns this
    // 0Ah.
    writeIndexed(m, crtcPort, 0x33, 0x0A);
    p.crtc33 = readIndexed(m, crtcPort, 0x33);
    m.out(0x3CD, 0xAA);
    p.port3cd = m.in(0x3CD);
    return p;
}

struct ProbeCase {
    const char* name;
    VideoCard card;
    uint32_t memoryBytes;
    ProbeResult expected;
};

class Probes : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probes, ReadBacksMatchTheChip) {
    const ProbeCase& c = GetParam();
    Machine m(configFor(c.card, c.memoryBytes));
    ProbeResult p = probe(m);
    EXPECT_EQ(p.gc09Locked, c.expected.gc09Locked);
    EXPECT_EQ(p.paradiseBanking, c.expected.paradiseBanking);
    EXPECT_EQ(p.gc0bMemory, c.expected.gc0bMemory);
    EXPECT_EQ(p.seq0b, c.expected.seq0b);
    EXPECT_EQ(p.seq0eAfterZero, c.expected.seq0eAfterZero);
    EXPECT_EQ(p.crtc33, c.expected.crtc33);
    EXPECT_EQ(p.port3cd, c.expected.port3cd);
}

constexpr uint32_t kb256 = 256 * 1024, kb512 = 512 * 1024, mb1 = 1024 * 1024;
// The vesa and vga rows are identical, so these register probes cannot separate the two; that
// takes a VESA BIOS call.
INSTANTIATE_TEST_SUITE_P(
    Chipsets, Probes,
    ::testing::Values(ProbeCase{"paradise1M", VideoCard::paradise, mb1, {0x00, true, 0xC0, 0x00, 0x00, 0x00, 0xFF}},
                      ProbeCase{"paradise512K", VideoCard::paradise, kb512, {0x00, true, 0x80, 0x00, 0x00, 0x00, 0xFF}},
                      ProbeCase{"paradise256K", VideoCard::paradise, kb256, {0x00, true, 0x40, 0x00, 0x00, 0x00, 0xFF}},
                      ProbeCase{"trident", VideoCard::trident, mb1, {0x00, false, 0x00, 0x03, 0x02, 0x00, 0xFF}},
                      ProbeCase{"et3000", VideoCard::et3000, mb1, {0x00, false, 0x00, 0x00, 0x00, 0x00, 0xAA}},
                      ProbeCase{"et4000", VideoCard::et4000, mb1, {0x00, false, 0x00, 0x00, 0x00, 0x0A, 0xAA}},
                      ProbeCase{"vesa", VideoCard::vesa, mb1, {0x00, false, 0x00, 0x00, 0x00, 0x00, 0xFF}},
                      ProbeCase{"vga", VideoCard::vga, mb1, {0x00, false, 0x00, 0x00, 0x00, 0x00, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

// Shows that the lock hides the bank value without losing it. After the second unlock 30h must
// return: 10h would mean the locked write got through, and 00h that locking cleared the register.
TEST(Paradise, LockedRegistersIgnoreWritesAndReadZero) {
    Machine m(configFor(VideoCard::paradise));
    writeIndexed(m, gcPort, 0x0F, 0x05);
    writeIndexed(m, gcPort, 0x09, 0x30);
    writeIndexed(m, gcPort, 0x0F, 0x17);  // locked and read-protected
    EXPECT_EQ(readIndexed(m, gcPort, 0x0F), 0x17);
    EXPECT_EQ(readIndexed(m, gcPort, 0x09), 0x00);
    writeIndexed(m, gcPort, 0x09, 0x10);  // dropped
    writeIndexed(m, gcPort, 0x0F, 0x05);
    EXPECT_EQ(readIndexed(m, gcPort, 0x09), 0x30);
    // PR1's memory bits are straps: a write does not change them.
    writeIndexed(m, gcPort, 0x0B, 0x08);
    // C8h is the 08h just written plus bits 7-6, which stay set although the write had them clear.
    EXPECT_EQ(readIndexed(m, gcPort, 0x0B), 0xC8);
}

TEST(Paradise, BankMovesTheTextWindowInFourKilobyteSteps) {
    // The detection's exchange at B800:0000 under bank values 1 and 0.
    Machine m(configFor(VideoCard::paradise));
    uint8_t original = m.readByte(textWindow);
    // Also unlocks GC 09h, which the direct writes below depend on.
    paradiseBank(m, 0);
    writeIndexed(m, gcPort, 0x09, 0x01);
    m.writeByte(textWindow, 0x34);
    writeIndexed(m, gcPort, 0x09, 0x00);
    EXPECT_EQ(m.readByte(textWindow), original);
    m.writeByte(textWindow, 0x12);
    writeIndexed(m, gcPort, 0x09, 0x01);
    EXPECT_EQ(m.readByte(textWindow), 0x34);
    EXPECT_EQ(m.vga().displayByte(0x1000), 0x34);
    EXPECT_EQ(m.vga().displayByte(0x0000), 0x12);
}

TEST(Trident, VersionReadSelectsNewModeAndAWriteOldMode) {
    Machine m(configFor(VideoCard::trident));
    readIndexed(m, seqPort, 0x0B);         // new mode
    writeIndexed(m, seqPort, 0x0E, 0x05);  // stored with bit 1 inverted
    EXPECT_EQ(readIndexed(m, seqPort, 0x0E), 0x07);
    m.out(seqPort, 0x0B);
    m.out(seqPort + 1, 0x00);  // old mode: a separate register
    writeIndexed(m, seqPort, 0x0E, 0x05);
    EXPECT_EQ(readIndexed(m, seqPort, 0x0E), 0x05);
    // Back in new mode the earlier 07h is still there, so the 05h written in old mode did not
    // touch it.
    readIndexed(m, seqPort, 0x0B);
    EXPECT_EQ(readIndexed(m, seqPort, 0x0E), 0x07);
    EXPECT_EQ(m.vga().peekSequencer(0x0E), 0x07);
}

TEST(Tseng, Et4000BanksReadsAndWritesApartAndMasksCrtc33) {
    Machine m(configFor(VideoCard::et4000));
    int10(m, 0x002E);
    EXPECT_EQ(m.vga().peekChipsetPort(0x3CD), 0x00);
    m.out(0x3CD, 0x31);  // read segment 3, write segment 1
    m.writeByte(graphicsWindow + 5, 0x77);
    EXPECT_EQ(m.vga().displayByte(0x10005), 0x77);
    EXPECT_EQ(m.vga().displayByte(0x30005), 0x00);
    // Reads come from segment 3, still zero at this offset, and not from segment 1 where the 77h
    // went.
    EXPECT_EQ(m.readByte(graphicsWindow + 5), 0x00);
    writeIndexed(m, crtcPort, 0x33, 0xFF);
    EXPECT_EQ(readIndexed(m, crtcPort, 0x33), 0x0F);
}

TEST(Tseng, Et4000KeyGuardsTheConfigurationRegisters) {
    Machine m(configFor(VideoCard::et4000));
    writeIndexed(m, crtcPort, 0x36, 0x5A);
    EXPECT_EQ(readIndexed(m, crtcPort, 0x36), 0x00);
    m.out(0x3BF, 0x03);
    m.out(0x3D8, 0xA0);
    writeIndexed(m, crtcPort, 0x36, 0x5A);
    EXPECT_EQ(readIndexed(m, crtcPort, 0x36), 0x5A);
    // Closes the key again; the stored 5Ah then reads as 00h, so the key guards reads as well as
    // writes.
    m.out(0x3D8, 0x29);
    m.out(0x3BF, 0x01);
    EXPECT_EQ(readIndexed(m, crtcPort, 0x36), 0x00);
}

TEST(Tseng, ModeSetLeavesTheSegmentRegisterAsEachBiosDoes) {
    Machine et3000(configFor(VideoCard::et3000));
    // 9Bh differs from both expected results, so a mode set that left the register alone would
    // fail on either card.
    et3000.out(0x3CD, 0x9B);
    int10(et3000, 0x002E);
    EXPECT_EQ(et3000.vga().peekChipsetPort(0x3CD), 0x40);
    Machine et4000(configFor(VideoCard::et4000));
    et4000.out(0x3CD, 0x9B);
    int10(et4000, 0x002E);
    EXPECT_EQ(et4000.vga().peekChipsetPort(0x3CD), 0x00);
}

TEST(PlainVga, UnmappedPortsReadFFAndExtensionIndicesZero) {
    Machine m(configFor(VideoCard::vga));
    for (uint16_t port : {0x3CD, 0x3BF, 0x3D8, 0x3CB}) EXPECT_EQ(m.in(port), 0xFF) << port;
    for (uint8_t index = 0x09; index <= 0x0F; ++index) {
        writeIndexed(m, gcPort, index, 0x55);
        EXPECT_EQ(readIndexed(m, gcPort, index), 0x00);
    }
    // The standard indices are storage and the index registers read back.
    writeIndexed(m, gcPort, 0x08, 0x5A);
    EXPECT_EQ(readIndexed(m, gcPort, 0x08), 0x5A);
    // The index port returns the last index selected, here the 08h from the access just above.
    EXPECT_EQ(m.in(gcPort), 0x08);
}

}  // namespace
