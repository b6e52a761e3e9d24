// SPDX-License-Identifier: MIT
// The loader's own detection, mode set and bank routine on each card, over
// every 64 KB bank the card's display memory holds, and with each window
// granularity a VESA BIOS may report: a byte written through the window at
// A000h lands in that bank and in no other.
#include <gtest/gtest.h>

#include <string>

#include "program/display/chipset_detection.h"
#include "program/display/display_state.h"
#include "program/display/mode_control.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "machine/binding/machine_binding.h"

namespace {

// Checks bank switching from end to end: the program's own code detects the card, sets the
// graphics mode and selects banks, and the machine's display memory is then read directly to see
// where the bytes went. Each card setup is a test parameter, run with 512 KB and with 1 MB. All
// banks are marked before any is checked, so a write that strays into another bank's marked offset
// shows up as a wrong value.
struct Card {
    const char* name;
    machine::VideoCard card;
    bool vesaBios;
    // Setups that leave this out get 64, where one window step equals one bank; with 4, a bank is
    // 16 steps.
    uint16_t vesaGranularityKb = 64;
};

class EveryBank : public ::testing::TestWithParam<Card> {};

TEST_P(EveryBank, TheLoadersBankRoutineReachesEachBankOfDisplayMemory) {
    const Card& c = GetParam();
    for (uint32_t memoryBytes : {512u * 1024, 1024u * 1024}) {
        SCOPED_TRACE(std::to_string(memoryBytes / 1024) + " KB");
        machine::MachineConfig config;
        config.video.card = c.card;
        config.video.memoryBytes = memoryBytes;
        config.video.vesaBios = c.vesaBios;
        config.video.vesaGranularityKb = c.vesaGranularityKb;
        machine::Machine m(config);
        platform::MachineBackend backend(m);
        // The display calls and pokeByte take no machine argument, so the binding must be in place
        // before the first of them.
        platform::ScopedBinding binding(backend);
        // The display state is global and outlives each pass, so it is cleared before detection;
        // otherwise the previous card's result could carry over.
        display::resetDisplayState();
        display::detectChipset();
        ASSERT_EQ(display::displayState.svgaFound, 1);
        display::setGraphicsMode();
        ASSERT_TRUE(m.vga().isGraphicsMode());
        // The loops follow the size the machine reports, and the check below ties it to the
        // configuration, so a short count can't quietly skip banks.
        const uint32_t banks = m.vga().displayMemoryBytes() / 0x10000;
        EXPECT_EQ(banks, machine::installedMemoryBytes(config.video) / 0x10000);
        for (uint16_t bank = 0; bank < banks; ++bank) {
            display::selectBank(bank);
            // The first byte, one just past the middle and the last byte of the window, so a bank
            // that is only partly reachable is noticed.
            for (uint16_t offset : {uint16_t{0x0000}, uint16_t{0x8001}, uint16_t{0xFFFF}}) {
                // The mark differs for every bank and offset: bank 3 gets 49, 50 and 56. The
                // largest, 248 in bank 15, still fits a byte, and none is 0, so untouched zeroed
                // memory can't match.
                platform::pokeByte(platform::FarPtr{offset, 0xA000},
                                   static_cast<uint8_t>(bank * 16 + 1 + (offset & 7)));
            }
        }
        for (uint16_t bank = 0; bank < banks; ++bank) {
            for (uint16_t offset : {uint16_t{0x0000}, uint16_t{0x8001}, uint16_t{0xFFFF}}) {
                // Reads by linear address, without the window or the bank routine, so an error in
                // bank selection can't cancel itself out.
                EXPECT_EQ(m.vga().displayByte(bank * 0x10000u + offset),
                          static_cast<uint8_t>(bank * 16 + 1 + (offset & 7)))
                    << "bank " << bank << " offset " << offset;
            }
        }
    }
}

// The names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cards, EveryBank,
                         ::testing::Values(Card{"paradise", machine::VideoCard::paradise, false},
                                           Card{"trident", machine::VideoCard::trident, false},
                                           Card{"et3000", machine::VideoCard::et3000, false},
                                           Card{"et4000", machine::VideoCard::et4000, false},
                                           Card{"vesa", machine::VideoCard::vesa, false},
                                           Card{"vesaOnTrident", machine::VideoCard::trident, true},
                                           Card{"vesaOnParadise", machine::VideoCard::paradise, true},
                                           Card{"vesaGranularity4", machine::VideoCard::vesa, false, 4},
                                           Card{"vesaGranularity8", machine::VideoCard::vesa, false, 8},
                                           Card{"vesaGranularity16", machine::VideoCard::vesa, false, 16},
                                           Card{"vesaGranularity32", machine::VideoCard::vesa, false, 32},
                                           Card{"vesaOnVgaGranularity16", machine::VideoCard::vga, true, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
