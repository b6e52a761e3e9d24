// SPDX-License-Identifier: MIT
// The video BIOS: mode sets, the BIOS data area, DAC loads and the VESA BIOS.
#include <gtest/gtest.h>

#include <string>

#include "machine/bios_data_area.h"
#include "tests/machine/vga/vga_fixture.h"

namespace {

using machine::Machine;
using machine::Rgb;
using machine::VideoCard;
using namespace vgatest;

constexpr uint16_t bufferSegment = 0x5000;  // plain RAM in a fresh machine (no program mapped)
constexpr uint32_t buffer = bufferSegment * 16u;

TEST(VideoBios, PowerOnShowsTheDosPromptInTextMode) {
    Machine m;
    EXPECT_FALSE(m.vga().isGraphicsMode());
    EXPECT_EQ(m.vga().currentMode(), 0x03);
    uint8_t cells[4000];
    m.vga().peekTextScreen(cells);
    const char prompt[] = "C:\\BBS>LOADER";
    for (int i = 0; prompt[i]; ++i) {
        EXPECT_EQ(cells[2 * i], static_cast<uint8_t>(prompt[i]));
        EXPECT_EQ(cells[2 * i + 1], 0x07);
    }
    EXPECT_EQ(cells[2 * 13], ' ');
    EXPECT_EQ(m.vga().cursor(), (machine::CursorPosition{1, 0}));
}

TEST(VideoBios, GraphicsModeSetClearsMemoryUnlessAskedAndSetsTheDataArea) {
    Machine m(configFor(VideoCard::paradise));
    m.memory().write8(machine::bda::cursorPositions, 9);
    machine::Nanoseconds before = m.now();
    int10(m, 0x005F);
    EXPECT_GT(m.now() - before, 2 * machine::nsPerMillisecond);  // clearing 1 MB takes a real card time
    EXPECT_TRUE(m.vga().isGraphicsMode());
    EXPECT_EQ(m.vga().currentMode(), 0x5F);
    EXPECT_EQ(m.memory().read8(machine::bda::videoMode), 0x5F);
    EXPECT_EQ(m.memory().read8(machine::bda::cursorPositions), 0);
    for (uint32_t a : {0u, 0x0001u, 307199u}) EXPECT_EQ(m.vga().displayByte(a), 0);

    m.writeByte(graphicsWindow + 10, 0x99);
    int10(m, 0x00DF);  // AL bit 7: keep display memory
    EXPECT_EQ(m.vga().displayByte(10), 0x99);
    EXPECT_EQ(m.memory().read8(0x487) & 0x80, 0x80);
}

TEST(VideoBios, TextModeSetClearsTextAndRestoresTheTextColours) {
    Machine m(configFor(VideoCard::et4000));
    int10(m, 0x002E);
    for (int i = 0; i < 256; ++i) int10(m, 0x1010, static_cast<uint16_t>(i), 0, 0);  // all black
    m.writeByte(graphicsWindow, 0x55);
    int10(m, 0x0003);
    EXPECT_FALSE(m.vga().isGraphicsMode());
    EXPECT_EQ(m.memory().read8(machine::bda::videoMode), 0x03);
    EXPECT_EQ(m.memory().read16(machine::bda::screenColumns), 80);
    EXPECT_EQ(m.memory().read8(machine::bda::screenRowsMinus1), 24);
    for (uint32_t a : {0u, 3998u, 7678u, 0x7FFEu}) {
        EXPECT_EQ(m.vga().displayByte(a), 0x20);
        EXPECT_EQ(m.vga().displayByte(a + 1), 0x07);
    }
    // Attribute 7 is light grey through palette register 7 and DAC entry 7;
    // attribute 6 is brown through DAC entry 14h.
    EXPECT_EQ(m.vga().dacEntry(m.vga().peekAttribute(7)), (Rgb{0x2A, 0x2A, 0x2A}));
    EXPECT_EQ(m.vga().dacEntry(m.vga().peekAttribute(6)), (Rgb{0x2A, 0x15, 0x00}));
    EXPECT_EQ(m.vga().dacEntry(m.vga().peekAttribute(15)), (Rgb{0x3F, 0x3F, 0x3F}));
    // The text window at B800h holds at least 8 KB beyond the shown screen.
    m.writeByte(textWindow + 7679, 0x42);
    EXPECT_EQ(m.readByte(textWindow + 7679), 0x42);
    EXPECT_EQ(m.readByte(graphicsWindow), 0xFF);  // A0000h is not decoded in text mode
}

TEST(VideoBios, AModeTheCardLacksIsIgnored) {
    struct Case {
        VideoCard card;
        uint32_t memoryBytes;
        uint8_t mode;
    };
    for (Case c : {Case{VideoCard::et4000, 1024 * 1024, 0x5F}, Case{VideoCard::paradise, 1024 * 1024, 0x2E},
                   Case{VideoCard::vga, 1024 * 1024, 0x2E}, Case{VideoCard::vesa, 1024 * 1024, 0x5D},
                   Case{VideoCard::et4000, 256 * 1024, 0x2E}}) {
        Machine m(configFor(c.card, c.memoryBytes));
        int10(m, c.mode);
        EXPECT_FALSE(m.vga().isGraphicsMode()) << int(c.mode);
        EXPECT_EQ(m.vga().displayByte(0), 'C');  // the prompt is still there
    }
}

TEST(VideoBios, DacBlockLoadAndReadBack) {
    Machine m;
    uint8_t table[3 * 4] = {1, 2, 3, 4, 5, 6, 0x3F, 0x00, 0x20, 10, 20, 30};
    for (uint32_t i = 0; i < sizeof table; ++i) m.memory().write8(buffer + i, table[i]);
    int10(m, 0x1012, 100, 4, 0x0000, bufferSegment);
    EXPECT_EQ(m.vga().dacEntry(100), (Rgb{1, 2, 3}));
    EXPECT_EQ(m.vga().dacEntry(102), (Rgb{0x3F, 0x00, 0x20}));
    EXPECT_EQ(m.vga().dacEntry(103), (Rgb{10, 20, 30}));
    EXPECT_EQ(m.vga().dacEntry(104), (Rgb{}));
    platform::Registers one = int10(m, 0x1015, 101);
    EXPECT_EQ(one.dx >> 8, 4);
    EXPECT_EQ(one.cx, 0x0506);
    int10(m, 0x1017, 100, 4, 0x0100, bufferSegment);
    for (uint32_t i = 0; i < sizeof table; ++i) EXPECT_EQ(m.memory().read8(buffer + 0x100 + i), table[i]);
}

TEST(VideoBios, CursorServices) {
    Machine m;
    int10(m, 0x0200, 0x0000, 0, 0x0A05);  // row 10, column 5
    EXPECT_EQ(m.vga().cursor(), (machine::CursorPosition{10, 5}));
    EXPECT_EQ(m.vga().peekCrtc(0x0E) << 8 | m.vga().peekCrtc(0x0F), 10 * 80 + 5);
    platform::Registers r = int10(m, 0x0300);
    EXPECT_EQ(r.dx, 0x0A05);
    EXPECT_EQ(r.cx, 0x0607);
    platform::Registers mode = int10(m, 0x0F00);
    EXPECT_EQ(mode.ax, 0x5003);
}

TEST(VesaBios, ControllerInfoModeInfoAndModeSet) {
    Machine m(configFor(VideoCard::vesa, 512 * 1024));
    platform::Registers info = int10(m, 0x4F00, 0, 0, 0, bufferSegment, 0x0000);
    EXPECT_EQ(info.ax, 0x004F);
    const char sig[] = "VESA";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.memory().read8(buffer + i), static_cast<uint8_t>(sig[i]));
    EXPECT_EQ(m.memory().read16(buffer + 4), 0x0102);
    EXPECT_EQ(m.memory().read16(buffer + 0x12), 8);  // 512 KB in 64 KB blocks
    uint32_t list = machine::linearAddress(m.memory().read16(buffer + 0x10), m.memory().read16(buffer + 0x0E));
    EXPECT_EQ(m.memory().read16(list), 0x0101);
    EXPECT_EQ(m.memory().read16(list + 2), 0xFFFF);
    uint32_t oem = machine::linearAddress(m.memory().read16(buffer + 8), m.memory().read16(buffer + 6));
    EXPECT_NE(m.memory().read8(oem), 0);

    platform::Registers mi = int10(m, 0x4F01, 0, 0x0101, 0, bufferSegment, 0x0100);
    EXPECT_EQ(mi.ax, 0x004F);
    EXPECT_EQ(m.memory().read16(buffer + 0x100 + 0x04), 64);  // granularity, KB
    EXPECT_EQ(m.memory().read16(buffer + 0x100 + 0x06), 64);  // window size, KB
    EXPECT_EQ(m.memory().read16(buffer + 0x100 + 0x08), 0xA000);
    EXPECT_EQ(m.memory().read16(buffer + 0x100 + 0x10), 640);
    EXPECT_EQ(int10(m, 0x4F01, 0, 0x0103, 0, bufferSegment, 0).ax, 0x014F);

    EXPECT_EQ(int10(m, 0x4F02, 0x0101).ax, 0x004F);
    EXPECT_TRUE(m.vga().isGraphicsMode());
    EXPECT_EQ(m.vga().currentMode(), 0x0101);
    EXPECT_EQ(int10(m, 0x4F02, 0x0103).ax, 0x014F);

    EXPECT_EQ(int10(m, 0x4F05, 0x0000, 0, 3).ax, 0x004F);
    platform::Registers back = int10(m, 0x4F05, 0x0100);
    EXPECT_EQ(back.ax, 0x004F);
    EXPECT_EQ(back.dx, 3);
    EXPECT_EQ(int10(m, 0x4F05, 0x0001, 0, 1).ax, 0x014F);  // no window B
    EXPECT_EQ(int10(m, 0x4F05, 0x0000, 0, 8).ax, 0x014F);  // beyond 512 KB

    // Bit 15 keeps display memory.
    m.writeByte(graphicsWindow + 1, 0x66);
    int10(m, 0x4F02, 0x8101);
    EXPECT_EQ(m.vga().displayByte(3 * 0x10000 + 1), 0x66);
}

TEST(VesaBios, WithoutOneAxComesBackUnchanged) {
    for (VideoCard card :
         {VideoCard::paradise, VideoCard::trident, VideoCard::et3000, VideoCard::et4000, VideoCard::vga}) {
        Machine m(configFor(card));
        for (uint16_t ax : {0x4F00, 0x4F02, 0x4F05}) { EXPECT_EQ(int10(m, ax, 0x0101, 0, 0, bufferSegment, 0).ax, ax); }
        EXPECT_EQ(m.memory().read8(buffer), 0);
        EXPECT_FALSE(m.vga().isGraphicsMode());
    }
}

// With a finer granularity the BIOS reports it in mode 0101h's block, and a
// 4F05h position is that many KB: position n shows display memory from
// n x granularity, through the card's own latch or bank register. A bank
// number given as the position lands inside the first 64 KB.
TEST(VesaBios, WindowPositionsCountInTheGranularity) {
    struct Card {
        VideoCard card;
        bool vesaBios;
    };
    for (Card c : {Card{VideoCard::vesa, false}, Card{VideoCard::vga, true}, Card{VideoCard::paradise, true}}) {
        for (uint16_t kb : {4, 8, 16, 32, 64}) {
            SCOPED_TRACE(std::string(machine::videoCardName(c.card)) + " " + std::to_string(kb) + " KB");
            machine::MachineConfig config = configFor(c.card, 1024 * 1024, c.vesaBios);
            config.video.vesaGranularityKb = kb;
            Machine m(config);
            EXPECT_EQ(int10(m, 0x4F01, 0, 0x0101, 0, bufferSegment, 0).ax, 0x004F);
            EXPECT_EQ(m.memory().read16(buffer + 0x04), kb);
            EXPECT_EQ(m.memory().read16(buffer + 0x06), 64);  // the window stays 64 KB
            int10(m, 0x4F02, 0x0101);
            for (uint16_t bank = 0; bank < 5; ++bank) {
                const uint16_t position = static_cast<uint16_t>(bank * 64 / kb);
                ASSERT_EQ(int10(m, 0x4F05, 0x0000, 0, position).ax, 0x004F);
                EXPECT_EQ(int10(m, 0x4F05, 0x0100).dx, position);
                m.writeByte(graphicsWindow + 0x1234, static_cast<uint8_t>(0x40 + bank));
                EXPECT_EQ(m.vga().displayByte(bank * 0x10000u + 0x1234), 0x40 + bank);
            }
            // The last position inside display memory moves; the next one is refused.
            const auto positions = static_cast<uint16_t>(1024 / kb);
            EXPECT_EQ(int10(m, 0x4F05, 0x0000, 0, positions - 1).ax, 0x004F);
            EXPECT_EQ(int10(m, 0x4F05, 0x0000, 0, positions).ax, 0x014F);
        }
    }
}

// A granularity finer than the chip's bank register, or none a VESA BIOS
// has, is not taken: the BIOS keeps 64 KB.
TEST(VesaBios, GranularityIsNeverFinerThanTheChipMoves) {
    struct Case {
        VideoCard card;
        uint16_t asked, reported;
    };
    for (Case c : {Case{VideoCard::et4000, 32, 64}, Case{VideoCard::et3000, 4, 64}, Case{VideoCard::trident, 16, 64},
                   Case{VideoCard::paradise, 4, 4}, Case{VideoCard::vesa, 24, 64}, Case{VideoCard::vesa, 2, 64},
                   Case{VideoCard::vesa, 128, 64}}) {
        machine::VideoConfig video;
        video.card = c.card;
        video.vesaBios = true;
        video.vesaGranularityKb = c.asked;
        EXPECT_EQ(machine::vesaGranularityKb(video), c.reported)
            << machine::videoCardName(c.card) << " asked " << c.asked;
    }
}

TEST(VesaBios, OnTopOfAChipItMovesTheChipsOwnBank) {
    Machine m(configFor(VideoCard::et4000, 1024 * 1024, true));
    EXPECT_EQ(int10(m, 0x4F00, 0, 0, 0, bufferSegment, 0).ax, 0x004F);
    int10(m, 0x4F02, 0x0101);
    EXPECT_EQ(m.memory().read8(machine::bda::videoMode), 0x2E);
    int10(m, 0x4F05, 0x0000, 0, 4);
    EXPECT_EQ(m.vga().peekChipsetPort(0x3CD), 0x44);
}

}  // namespace
