// SPDX-License-Identifier: MIT
// The picture stamp: what changes the picture makes a new stamp, what only
// looks at the card keeps it, and text mode's blinks count as changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "machine/vga/frame.h"
#include "tests/machine/vga/vga_fixture.h"

namespace {

using machine::Frame;
using machine::Machine;
using machine::PictureStamp;
using machine::VideoCard;
using namespace vgatest;

constexpr uint16_t dacWriteIndex = 0x3C8, dacReadIndex = 0x3C7, dacData = 0x3C9, attributePort = 0x3C0,
                   inputStatus1 = 0x3DA, et4000Bank = 0x3CD;

// Text mode settles at the start of a blink phase; graphics mode needs none.
void settle(Machine& m) {
    while (m.vga().frameCount() % 8 != 1) m.spend(machine::nsPerMillisecond);
}

struct StampCase {
    const char* name;
    bool graphics;
    std::function<void(Machine&)> act;
    bool stampMoves;
    bool pictureChanges;  // only ever with a moved stamp
};

const StampCase stampCases[] = {
    {"textCellWrite", false, [](Machine& m) { m.writeByte(textWindow + 10, 0x41); }, true, true},
    {"graphicsPixelWrite", true, [](Machine& m) { m.writeByte(graphicsWindow + 640 * 7 + 3, 0x42); }, true, true},
    {"dacEntryWrite", true,
     [](Machine& m) {
         m.out(dacWriteIndex, 0);
         for (uint8_t c : {0x3F, 0x00, 0x10}) m.out(dacData, c);
     },
     true, true},
    {"attributePaletteWrite", false,
     [](Machine& m) {
         m.in(inputStatus1);
         m.out(attributePort, 0x00);  // background colour 0
         m.out(attributePort, 0x3F);
         m.out(attributePort, 0x20);  // the palette address source back on
     },
     true, true},
    {"startAddress", false, [](Machine& m) { writeIndexed(m, crtcPort, 0x0D, 0x50); }, true, true},
    {"biosCursorMove", false, [](Machine& m) { int10(m, 0x0200, 0, 0, 0x0510); }, true, true},
    {"biosPaletteLoad", true, [](Machine& m) { int10(m, 0x1010, 0x00, 0x1000, 0x0800); }, true, true},
    {"textBlinkPhase", false, [](Machine& m) { m.spend(8 * m.vga().timing().periodNs); }, true, true},
    {"dacRead", true,
     [](Machine& m) {
         m.out(dacReadIndex, 7);
         for (int i = 0; i < 3; ++i) m.in(dacData);
     },
     false, false},
    {"indexPortWrites", true,
     [](Machine& m) {
         m.out(dacWriteIndex, 0xEA);
         m.out(crtcPort, 0x0C);
         m.out(seqPort, 0x02);
         m.out(gcPort, 0x05);
     },
     false, false},
    // A data write that changes nothing shown still moves the stamp: the
    // stamp may move without a change, never the other way round.
    {"sameDacEntryAgain", true,
     [](Machine& m) {
         m.out(dacWriteIndex, 0);
         for (int i = 0; i < 3; ++i) m.out(dacData, 0);
     },
     true, false},
    {"textMemoryRead", false, [](Machine& m) { m.readByte(textWindow + 10); }, false, false},
    {"graphicsMemoryRead", true, [](Machine& m) { m.readByte(graphicsWindow + 1234); }, false, false},
    {"statusPolls", true,
     [](Machine& m) {
         for (int i = 0; i < 5000; ++i) m.in(inputStatus1);
     },
     false, false},
    {"bankSwitch", true, [](Machine& m) { m.out(et4000Bank, 0x33); }, false, false},
    {"graphicsFrames", true, [](Machine& m) { m.spend(40 * m.vga().timing().periodNs); }, false, false},
    {"textWithinOnePhase", false, [](Machine& m) { m.spend(6 * m.vga().timing().periodNs); }, false, false},
};

class Stamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(Stamp, MovesWheneverThePictureMayChange) {
    const StampCase& c = GetParam();
    Machine m(configFor(VideoCard::et4000));
    if (c.graphics) int10(m, 0x002E);
    settle(m);
    Frame before, after;
    m.vga().render(before);
    const PictureStamp stamp = m.vga().pictureStamp();
    c.act(m);
    m.vga().render(after);
    EXPECT_EQ(m.vga().pictureStamp() != stamp, c.stampMoves);
    EXPECT_EQ(after.pixels != before.pixels, c.pictureChanges);
}

INSTANTIATE_TEST_SUITE_P(Actions, Stamp, ::testing::ValuesIn(stampCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
