// SPDX-License-Identifier: MIT
// Whole runs of the show on the machine, for every card and every sound
// configuration, and for each window granularity a VESA BIOS may have: the
// picture lands in display memory where the card's banks put it and the
// monitor shows it, the colours cycle, the fade ends black, the end screen stands in
// place, and the music is heard exactly when a working FM chip is there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program/assets/assets.h"
#include "host/frontend/session.h"
#include "machine/keyboard/key_codes.h"
#include "machine/keyboard/keyboard.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/vga.h"
#include "tests/support/run_bound.h"

namespace {

using machine::Nanoseconds;
using machine::VideoCard;

enum class Sound { full, none, dspOnly, fmOnly };

struct Case {
    VideoCard card;
    bool vesaOnTop;
    Sound sound;
    uint16_t vesaGranularityKb = 64;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* sounds[] = {"sb", "nosound", "dsponly", "fmonly"};
    std::string name = machine::videoCardName(info.param.card);
    if (info.param.vesaOnTop) name += "_vesabios";
    if (info.param.vesaGranularityKb != 64) name += "_granularity" + std::to_string(info.param.vesaGranularityKb);
    return name + "_" + sounds[static_cast<int>(info.param.sound)];
}

machine::MachineConfig configFor(const Case& c) {
    machine::MachineConfig config;
    config.video.card = c.card;
    config.video.vesaBios = c.vesaOnTop;
    config.video.vesaGranularityKb = c.vesaGranularityKb;
    config.sound.present = c.sound != Sound::none;
    config.sound.dsp = c.sound != Sound::fmOnly;
    config.sound.opl = c.sound != Sound::dspOnly;
    return config;
}

constexpr Nanoseconds escapeAt = 3 * machine::nsPerSecond;

// What the monitor showed at the moments that matter.
struct Observation {
    bool pictureChecked = false;
    uint32_t misplacedPixels = 0;
    uint32_t wrongScreenPixels = 0;  // the monitor's colour is not the DAC's for the picture's index
    uint32_t paletteMismatches = 0;  // entries outside the cycled run that differ from the picture's
    bool cycledRunIsARotation = false;
    bool sawGraphics = false;
    bool lastGraphicsFrameBlack = false;
    uint64_t retraces = 0;
};

uint8_t pictureByte(uint32_t linear) {
    uint32_t y = linear / assets::pictureWidth, x = linear % assets::pictureWidth;
    return assets::pictureBands[y / assets::bandRows]->pixels[(y % assets::bandRows) * assets::pictureWidth + x];
}

void observe(machine::Machine& m, Observation& seen) {
    ++seen.retraces;
    machine::Vga& vga = m.vga();
    if (!vga.isGraphicsMode()) return;
    seen.sawGraphics = true;
    bool black = true;
    for (int i = 0; i < 256 && black; ++i) black = vga.dacEntry(static_cast<uint8_t>(i)) == machine::Rgb{};
    seen.lastGraphicsFrameBlack = black;
    Nanoseconds now = m.now();
    if (seen.pictureChecked || now < escapeAt - 200 * machine::nsPerMillisecond || now >= escapeAt) return;
    seen.pictureChecked = true;
    // The bank routine the loader chose must have put every pixel where the
    // card shows it: display memory holds the picture row after row.
    for (uint32_t a = 0; a < uint32_t{assets::pictureWidth} * assets::pictureHeight; ++a) {
        if (vga.displayByte(a) != pictureByte(a)) ++seen.misplacedPixels;
    }
    // And the monitor shows it: each pixel in its index's DAC colour, the
    // DAC's 6 bits widened to 8 as the VGA's converter does.
    machine::Frame frame;
    vga.render(frame);
    auto eight = [](uint8_t six) { return uint32_t{static_cast<uint8_t>(six << 2 | six >> 4)}; };
    for (uint32_t a = 0; a < uint32_t{assets::pictureWidth} * assets::pictureHeight; ++a) {
        const machine::Rgb c = vga.dacEntry(pictureByte(a));
        if (a >= frame.pixels.size() || frame.pixels[a] != (eight(c.red) << 16 | eight(c.green) << 8 | eight(c.blue))) {
            ++seen.wrongScreenPixels;
        }
    }
    // At the start of a retrace the rotation in memory may be a step ahead of
    // the DAC (the cycling writes the DAC after that retrace), so only the
    // entries outside the run are compared.
    const uint8_t* stored = assets::picturePalette.rgb;
    for (int i = 0; i < 256; ++i) {
        if (i >= 234 && i < 250) continue;
        machine::Rgb dac = vga.dacEntry(static_cast<uint8_t>(i));
        machine::Rgb mem{stored[3 * i], stored[3 * i + 1], stored[3 * i + 2]};
        if (!(dac == mem)) ++seen.paletteMismatches;
    }
    // The run 234..249 in the DAC is the stored colours turned by some steps.
    assets::Palette original = assets::picturePalette;
    assets::resetAssets();
    assets::Palette asStored = assets::picturePalette;
    assets::picturePalette = original;
    for (int shift = 0; shift < 16 && !seen.cycledRunIsARotation; ++shift) {
        bool match = true;
        for (int j = 0; j < 16 && match; ++j) {
            machine::Rgb dac = vga.dacEntry(static_cast<uint8_t>(234 + j));
            int from = 234 + (j + shift) % 16;
            machine::Rgb want{asStored.rgb[3 * from], asStored.rgb[3 * from + 1], asStored.rgb[3 * from + 2]};
            match = dac == want;
        }
        seen.cycledRunIsARotation = match;
    }
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

class ShowMatrix : public ::testing::TestWithParam<Case> {};

TEST_P(ShowMatrix, RunsToTheEndScreen) {
    const Case c = GetParam();
    frontend::Session session(configFor(c));
    machine::Machine& m = session.machine();
    Observation seen;
    std::vector<int16_t> audio;
    m.onRetrace = [&] {
        observe(m, seen);
        m.soundBlaster().drainAudio(audio);
    };
    m.keyboard().schedule({{escapeAt, machine::keyEscape, true},
                           {escapeAt + 100 * machine::nsPerMillisecond, machine::keyEscape, false}});
    session.stopAt(escapeAt + testbound::afterEscape);
    frontend::SessionResult result = session.run();
    m.soundBlaster().drainAudio(audio);

    ASSERT_EQ(result.end, frontend::SessionResult::End::exited) << result.fault;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "");
    ASSERT_TRUE(seen.pictureChecked);
    EXPECT_EQ(seen.misplacedPixels, 0u);
    EXPECT_EQ(seen.wrongScreenPixels, 0u);
    EXPECT_EQ(seen.paletteMismatches, 0u);
    EXPECT_TRUE(seen.cycledRunIsARotation);
    EXPECT_TRUE(seen.sawGraphics);
    EXPECT_TRUE(seen.lastGraphicsFrameBlack);
    EXPECT_FALSE(m.vga().isGraphicsMode());

    uint8_t shown[assets::textScreenBytes];
    m.vga().peekTextScreen(shown);
    for (int i = 0; i < 320; i += 2) {
        ASSERT_EQ(shown[i], ' ') << "screen rows 0 and 1 stay as the mode set left them";
        ASSERT_EQ(shown[i + 1], 0x07);
    }
    for (int i = 320; i < assets::textScreenBytes; ++i) ASSERT_EQ(shown[i], assets::textScreen.cells[i - 320]) << "byte " << i;

    // Music from the start of the show until the fade; silence without a
    // working FM chip (a DSP alone does not start the driver).
    const size_t rate = machine::SoundBlaster::sampleRateHz;
    double during = rms(audio, rate * 1, rate * 3);
    bool musical = c.sound == Sound::full || c.sound == Sound::fmOnly;
    if (musical) {
        EXPECT_GT(during, 200.0);
    } else {
        EXPECT_EQ(during, 0.0);
    }
    double after = rms(audio, audio.size() - rate / 10, audio.size());
    EXPECT_LT(after, 50.0) << "the music is stopped before the end screen";
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (VideoCard card :
         {VideoCard::paradise, VideoCard::trident, VideoCard::et3000, VideoCard::et4000, VideoCard::vesa}) {
        for (Sound s : {Sound::full, Sound::none, Sound::dspOnly, Sound::fmOnly}) cases.push_back({card, false, s});
    }
    // A VESA BIOS on top of each card: Paradise still wins (it is tested
    // first), the others are driven through the VESA BIOS.
    for (VideoCard card : {VideoCard::paradise, VideoCard::trident, VideoCard::et3000, VideoCard::et4000}) {
        cases.push_back({card, true, Sound::full});
    }
    // A VESA BIOS whose window moves in steps finer than 64 KB: the loader
    // asks for the granularity and moves by 64 KB / granularity positions.
    for (uint16_t kb : {4, 8, 16, 32}) cases.push_back({VideoCard::vesa, false, Sound::full, kb});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCard, ShowMatrix, ::testing::ValuesIn(allCases()), caseName);

TEST(ShowMatrixNoCard, PlainVgaPrintsTheMessageAndTouchesNothing) {
    machine::MachineConfig config;
    config.video.card = VideoCard::vga;
    frontend::Session session(config);
    machine::Machine& m = session.machine();
    platform::FarPtr vector9 = m.vector(9);
    session.stopAt(testbound::withoutShow);
    frontend::SessionResult result = session.run();
    ASSERT_EQ(result.end, frontend::SessionResult::End::exited);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput,
              " It appears that you do not have a TSENG, TRIDENT, PARADISE,\n\r OR 100% VESA SUPER VGA video "
              "card, which is required for this \n\r awesome loader.  If you do and see this message, please "
              "notify\n\r Copper Surveyor <KeLP> Senior Staff, THANX!!! \n\r");
    EXPECT_FALSE(m.vga().isGraphicsMode());
    EXPECT_EQ(m.vector(9).segment, vector9.segment);
    EXPECT_EQ(m.vector(9).offset, vector9.offset);
}

}  // namespace
