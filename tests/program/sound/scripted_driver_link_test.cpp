// SPDX-License-Identifier: MIT
// The driver link and the song control against a scripted driver: which
// functions are called with which registers, and how the status byte is read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "program/assets/assets.h"
#include "program/loader/loader_state.h"
#include "program/sound/fm_driver_link.h"
#include "program/sound/music_control.h"
#include "program/sound/sound_state.h"
#include "tests/support/scripted_platform.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedPlatform;

// FarPtr lists the offset before the segment, so this is 7001:0000, the address that opens each
// expected "call 7001:0000" line.
constexpr platform::FarPtr driverAt{0x0000, 0x7001};
constexpr platform::FarPtr previousStatus{0x1234, 0x0ABC};

// A scripted driver: answers -1 with `initialiseAnswer`, function 1 with the
// previous status address (writing 0 to the new status byte), 12 with a table.
struct DriverLinkTest : ::testing::Test {
    ScriptedPlatform p;
    // Declared after p because members are built in declaration order and destroyed in reverse:
    // the binding refers to a platform that already exists and is released before that platform
    // goes away.
    platform::ScopedBinding bind{p};
    uint16_t initialiseAnswer = 1;
    // Plays the part of the driver's own status pointer. It starts at 0ABC:1234, a value
    // recognisable when function 1 hands it back.
    platform::FarPtr statusAddress = previousStatus;
    std::vector<int16_t> functions;

    void SetUp() override {
        sound::resetSoundState();
        // Set after the reset, so the reset cannot overwrite it. Tests that want a missing driver
        // put 0:0 here afterwards.
        sound::soundState.driverEntry = driverAt;
        // The registers arrive by reference, so whatever is stored in r is the answer the calling
        // code sees. bx is read as signed: 0xFFFD is function -3.
        p.onFarCall = [this](platform::FarPtr, platform::Registers& r) {
            auto f = static_cast<int16_t>(r.bx);
            functions.push_back(f);
            if (f == -1) r.ax = initialiseAnswer;
            // An exchange: ax:dx brings in the new address and takes the old one out. The old
            // pointer is saved first and the new one is read before ax and dx are overwritten. The
            // first call thus answers ax=1234, dx=0abc, and a later call with that address puts it
            // back.
            if (f == 1) {
                platform::FarPtr old = statusAddress;
                statusAddress = platform::FarPtr{r.ax, r.dx};
                *p.hostByte(statusAddress) = 0;
                r.ax = old.offset;
                r.dx = old.segment;
            }
            if (f == 7) r.ax = 0xFFFD;  // no music playing
            // The table lies at 7001:0100 with one byte per channel, so channel 15 is at 0100 + 0f
            // = 010f.
            if (f == 12) {
                r.ax = 0x0100;
                r.dx = 0x7001;
            }
        };
    }
    std::vector<std::string> calls() const { return p.texts({Access::Kind::farCall}); }
};

// Handing over the address of soundState itself works because musicStatus is its first byte. The
// 0x77 put there beforehand turns to 0 only if the driver's write through that address lands on
// the field, so moving the field would break the link.
TEST_F(DriverLinkTest, StartHandsBasePortThenStatusByte) {
    sound::soundState.basePort = 0x240;
    sound::soundState.musicStatus = 0x77;
    EXPECT_EQ(sound::startFmDriver(), 1);
    platform::FarPtr status = platform::farAddressOf(&sound::soundState, sizeof sound::soundState);
    char third[96];
    std::snprintf(third, sizeof third, "call 7001:0000 bx=0001 ax=%04x cx=0000 dx=%04x di=0000", status.offset,
                  status.segment);
    EXPECT_EQ(calls(), (std::vector<std::string>{"call 7001:0000 bx=fffd ax=0240 cx=0000 dx=0000 di=0000",
                                                 "call 7001:0000 bx=ffff ax=0000 cx=0000 dx=0000 di=0000", third}));
    EXPECT_EQ(sound::soundState.musicStatus, 0);  // the driver reaches our byte at that address
    EXPECT_EQ(sound::soundState.savedStatusAddress.offset, previousStatus.offset);
    EXPECT_EQ(sound::soundState.savedStatusAddress.segment, previousStatus.segment);

    sound::stopFmDriver();
    // The list still holds the three calls of the start. Stopping adds -2 and then a second
    // function 1, which gives the driver its previous status address back.
    EXPECT_EQ(functions, (std::vector<int16_t>{-3, -1, 1, -2, 1}));
    EXPECT_EQ(statusAddress.offset, previousStatus.offset);
    EXPECT_EQ(statusAddress.segment, previousStatus.segment);
}

// An answer of 0 to function -1 ends the start before function 1. The untouched 0x77 and the saved
// segment of 0 show that no address was exchanged, so there is nothing to give back.
TEST_F(DriverLinkTest, InitialiseFailureHandsNothingOver) {
    initialiseAnswer = 0;
    sound::soundState.musicStatus = 0x77;
    EXPECT_EQ(sound::startFmDriver(), 0);
    EXPECT_EQ(functions, (std::vector<int16_t>{-3, -1}));
    EXPECT_EQ(sound::soundState.musicStatus, 0x77);
    EXPECT_EQ(sound::soundState.savedStatusAddress.segment, 0);
}

TEST_F(DriverLinkTest, NoDriverBlockMeansNoCall) {
    sound::soundState.driverEntry = platform::FarPtr{0, 0};
    EXPECT_EQ(sound::startFmDriver(), 0);
    EXPECT_TRUE(functions.empty());
}

// The return value is the status byte as it was read. A nonzero value is replaced by 0xFF, so
// marker 5 is reported once; 0 is left in place, so the end stays visible until something else
// writes the byte. Function 1 also leaves 0, which is why a driver just started looks the same as
// a finished song.
TEST_F(DriverLinkTest, SongFinishedSeesMarkerOnceAndEndForever) {
    ASSERT_EQ(sound::startFmDriver(), 1);
    EXPECT_EQ(sound::songFinished(), 0);  // started, nothing played yet
    sound::soundState.musicStatus = 5;    // a marker event from the timer interrupt
    EXPECT_EQ(sound::songFinished(), 5);
    EXPECT_EQ(sound::soundState.musicStatus, 0xFF);
    EXPECT_EQ(sound::songFinished(), 0xFF);
    sound::soundState.musicStatus = 0;  // end of track
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sound::songFinished(), 0);
    EXPECT_EQ(sound::soundState.musicStatus, 0);
}

TEST_F(DriverLinkTest, SongFinishedReadsWithInterruptsOffAndRestoresThem) {
    // Both starting states are needed: with interrupts on, a missing restore would show, and with
    // interrupts off, an unconditional sti would.
    for (bool enabled : {true, false}) {
        p.interruptsEnabled = enabled;
        p.clear();
        sound::songFinished();
        std::vector<std::string> flow =
            p.texts({Access::Kind::pushf, Access::Kind::cli, Access::Kind::sti, Access::Kind::popf});
        ASSERT_EQ(flow.size(), 3u);
        EXPECT_EQ(flow[0], "pushf");
        EXPECT_EQ(flow[1], "cli");
        EXPECT_EQ(p.interruptsEnabled, enabled);
    }
}

// The scripted driver answers function 7 with 0xFFFD, and the shutdown calls still follow. No
// start came first, so -2 and 1 are sent without a preceding -3 and -1.
TEST_F(DriverLinkTest, StopSongIgnoresNoMusicAnswer) {
    sound::stopSong();
    sound::stopFmDriver();
    EXPECT_EQ(functions, (std::vector<int16_t>{7, -2, 1}));
}

// The range test comes before function 12, so a rejected channel costs no driver call. Accepted
// channels ask for the table address afresh each time, hence two 12s for two writes.
TEST_F(DriverLinkTest, ChannelEntryWriterTouchesOnlyChannelsZeroToFifteen) {
    sound::fmSetChannel(16, 1);
    sound::fmSetChannel(0xFFFF, 1);
    EXPECT_TRUE(functions.empty());
    sound::fmSetChannel(15, 1);
    sound::fmSetChannel(3, 0);
    EXPECT_EQ(functions, (std::vector<int16_t>{12, 12}));
    EXPECT_EQ(p.texts({Access::Kind::poke}), (std::vector<std::string>{"poke 7001:010f 01", "poke 7001:0103 00"}));
}

// Distinct arguments expose swapped registers: the fade's 1, 2, 3, 4 travel in ax, dx, cx, di, in
// that order. Registers an operation does not use are expected to be 0.
TEST_F(DriverLinkTest, OneCallOperationsPassTheirArguments) {
    sound::fmVersion();
    sound::fmSetSystemClock(0x1234);
    sound::fmSetTransposition(0xFFFE);
    sound::fmPause();
    sound::fmResume();
    sound::fmFadeVolume(1, 2, 3, 4);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "call 7001:0000 bx=0000 ax=0000 cx=0000 dx=0000 di=0000",
                           "call 7001:0000 bx=0003 ax=1234 cx=0000 dx=0000 di=0000",
                           "call 7001:0000 bx=0005 ax=fffe cx=0000 dx=0000 di=0000",
                           "call 7001:0000 bx=0009 ax=0000 cx=0000 dx=0000 di=0000",
                           "call 7001:0000 bx=000a ax=0000 cx=0000 dx=0000 di=0000",
                           "call 7001:0000 bx=000e ax=0001 cx=0003 dx=0002 di=0004",
                       }));
}

TEST(LoadFmDriver, CopiesImageIntoItsBlock) {
    ScriptedPlatform p;
    platform::ScopedBinding bind(p);
    // DOS function 48h reports success by a clear carry flag, with the block's segment in ax.
    p.onDos = [](platform::Registers& r) {
        r.ax = 0x7001;
        r.flags = 0;
    };
    platform::FarPtr entry = sound::loadFmDriver();
    // bx counts 16-byte paragraphs: 0x14c is 332 paragraphs, or 5,312 bytes.
    EXPECT_EQ(p.texts({Access::Kind::dos}), (std::vector<std::string>{"int21 ax=4800 bx=014c dx=0000"}));
    EXPECT_EQ(entry.segment, 0x7001);
    EXPECT_EQ(entry.offset, 0);
    // Segment 0x7001 times 16 is linear address 0x70010, where the block begins.
    EXPECT_EQ(std::memcmp(&p.memory[0x70010], assets::fmDriverImage, assets::fmDriverImageBytes), 0);
    EXPECT_EQ(p.texts({Access::Kind::poke}).size(), size_t{assets::fmDriverImageBytes});
}

TEST(LoadFmDriver, NoBlockNoCopy) {
    ScriptedPlatform p;
    platform::ScopedBinding bind(p);
    // A failed allocation sets carry, with error code 8 (not enough memory) in ax and the largest
    // free block in bx. The 8 must not be taken for a segment: the result has to be 0:0, which
    // startFmDriver treats as no driver.
    p.onDos = [](platform::Registers& r) {
        r.ax = 8;
        r.bx = 100;
        r.flags = platform::flagCarry;
    };
    platform::FarPtr entry = sound::loadFmDriver();
    EXPECT_EQ(entry.segment, 0);
    EXPECT_EQ(entry.offset, 0);
    EXPECT_TRUE(p.texts({Access::Kind::poke}).empty());
}

// startSong reads four header fields and calls 8, 4, 2, 6.
struct SongCase {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    uint16_t songOffset;
    // Stored as raw 16 bits but divided as signed: 0xFFA0 is -96.
    uint16_t ticksPerSecond;
    // Sign-extended into cx, so 0x85 arrives as ff85.
    uint8_t count;
    std::vector<std::string> calls;
};

class StartSong : public ::testing::TestWithParam<SongCase> {};

TEST_P(StartSong, CallsResetClockInstrumentsPlay) {
    const SongCase& c = GetParam();
    ScriptedPlatform p;
    platform::ScopedBinding bind(p);
    sound::resetSoundState();
    sound::soundState.driverEntry = driverAt;
    platform::FarPtr song{c.songOffset, 0x2000};
    // Stores the low byte first, as the 8086 reads words.
    auto poke16 = [&](uint16_t field, uint16_t v) {
        *p.hostByte(platform::farOffset(song, field)) = static_cast<uint8_t>(v);
        *p.hostByte(platform::farOffset(song, static_cast<uint16_t>(field + 1))) = static_cast<uint8_t>(v >> 8);
    };
    // Fields 0x06 and 0x08 are offsets from the song's start, for the instruments and the music.
    // With the song at 0x0010 they give 0x0038 for function 2 and 0x00d8 for function 6, both in
    // segment 0x2000.
    poke16(0x06, 0x0028);
    poke16(0x08, 0x00C8);
    poke16(0x0C, c.ticksPerSecond);
    *p.hostByte(platform::farOffset(song, 0x24)) = c.count;
    loader::loaderState.songData = song;
    sound::startSong();
    EXPECT_EQ(p.texts({Access::Kind::farCall}), c.calls);
}

// The clock divisor is 1,193,180 divided by the tick rate, truncated toward zero: 96 gives 12,428
// (0x308c) and -96 gives -12,428 (0xcf74). Offsets are added in 16 bits without a carry into the
// segment: from 0xffd8 the instruments land at 0x0000 and the music at 0x00a0, still in segment
// 2000.
INSTANTIATE_TEST_SUITE_P(
    Songs, StartSong,
    ::testing::Values(SongCase{"assetLike",
                               0x0010,
                               96,
                               10,
                               {"call 7001:0000 bx=0008 ax=0000 cx=0000 dx=0000 di=0000",
                                "call 7001:0000 bx=0004 ax=308c cx=0000 dx=0000 di=0000",  // 12,428
                                "call 7001:0000 bx=0002 ax=0038 cx=000a dx=2000 di=0000",
                                "call 7001:0000 bx=0006 ax=00d8 cx=0000 dx=2000 di=0000"}},
                      // Negative rate and count: signed division, sign-extended count.
                      SongCase{"signed",
                               0x0000,
                               0xFFA0,
                               0x85,
                               {"call 7001:0000 bx=0008 ax=0000 cx=0000 dx=0000 di=0000",
                                "call 7001:0000 bx=0004 ax=cf74 cx=0000 dx=0000 di=0000",  // -12,428
                                "call 7001:0000 bx=0002 ax=0028 cx=ff85 dx=2000 di=0000",
                                "call 7001:0000 bx=0006 ax=00c8 cx=0000 dx=2000 di=0000"}},
                      // One tick a second: the quotient 1,193,180 (0x1234DC) is cut to its low 16 bits.
                      SongCase{"quotientBeyondSixteenBits",
                               0x0010,
                               1,
                               1,
                               {"call 7001:0000 bx=0008 ax=0000 cx=0000 dx=0000 di=0000",
                                "call 7001:0000 bx=0004 ax=34dc cx=0000 dx=0000 di=0000",
                                "call 7001:0000 bx=0002 ax=0038 cx=0001 dx=2000 di=0000",
                                "call 7001:0000 bx=0006 ax=00d8 cx=0000 dx=2000 di=0000"}},
                      // A rate of 0 gives divisor 0 (the timer's 65,536) instead of a divide fault.
                      SongCase{"rateZero",
                               0x0010,
                               0,
                               10,
                               {"call 7001:0000 bx=0008 ax=0000 cx=0000 dx=0000 di=0000",
                                "call 7001:0000 bx=0004 ax=0000 cx=0000 dx=0000 di=0000",
                                "call 7001:0000 bx=0002 ax=0038 cx=000a dx=2000 di=0000",
                                "call 7001:0000 bx=0006 ax=00d8 cx=0000 dx=2000 di=0000"}},
                      // The instrument offset wraps to 0 in 16 bits: the block is skipped.
                      SongCase{"instrumentsAtOffsetZero",
                               0xFFD8,
                               96,
                               10,
                               {"call 7001:0000 bx=0008 ax=0000 cx=0000 dx=0000 di=0000",
                                "call 7001:0000 bx=0004 ax=308c cx=0000 dx=0000 di=0000",
                                "call 7001:0000 bx=0006 ax=00a0 cx=0000 dx=2000 di=0000"}}),
    [](const ::testing::TestParamInfo<SongCase>& info) { return std::string(info.param.name); });

}  // namespace
