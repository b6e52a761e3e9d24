// SPDX-License-Identifier: MIT
// What flows in one's own picture: the automatic choice, a mask, a colour
// range, nothing; the ramp made of the flowing pixels' own colours so that
// they shimmer (the region keeps its brightness as the loader rotates the
// entries) instead of flashing; an indexed 640x480 PNG taken as it is with a
// note of what flows, --convert, and an indexed PNG drawn to cycle.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/assetkit/picture_convert.h"
#include "test_media.h"
#include "tool_runner.h"

namespace {

using namespace asset_tools;
using test_media::Rgba;
namespace fs = std::filesystem;

constexpr int firstCycled = 234, lastCycled = 249;

struct Picture {
    Outcome outcome;
    std::vector<unsigned char> pixels, palette;
    bool flows(size_t i) const { return pixels[i] >= firstCycled && pixels[i] <= lastCycled; }
    size_t flowing() const {
        size_t n = 0;
        for (size_t i = 0; i < pixels.size(); ++i) n += flows(i);
        return n;
    }
    // What the VGA shows for pixel i after the loader has rotated the cycled
    // entries `steps` times: entry 234 + k then holds what 234 + (k + steps) % 16 held.
    int shown(size_t i, int steps, int channel) const {
        int entry = pixels[i];
        if (flows(i)) entry = firstCycled + (entry - firstCycled + steps) % 16;
        return assetkit::dacLevelOnScreen(palette[3 * static_cast<size_t>(entry) + static_cast<size_t>(channel)]);
    }
};

Picture convert(const fs::path& dir, const std::string& input, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {(dir / input).string(), (dir / "picture.bin").string(),
                                     (dir / "palette.bin").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Picture out;
    out.outcome = runTool("png_to_picture", args);
    if (out.outcome.exitCode == 0) out.pixels = readBytes(dir / "picture.bin"), out.palette = readBytes(dir / "palette.bin");
    return out;
}

// 800x600 (shown at 640x480): a dark blue sea with mid-grey noise, and an
// orange sun of radius 60 shaded from its middle out: about 3.7% of the
// screen, the brightest and most colourful part.
Rgba seaWithSun(int x, int y) {
    int dx = x - 560, dy = y - 200;
    double r = std::sqrt(dx * dx + dy * dy);
    if (r < 75) return Rgba{255, 200 - static_cast<int>(r), 40 + static_cast<int>(r / 2)};
    int noise = (x * 7 + y * 13) % 23;
    return Rgba{10 + noise, 20 + noise, 70 + noise * 2};
}
// How far a screen pixel lies from the sun's middle, in the picture's pixels.
double fromSun(int sx, int sy) {
    double dx = (sx + 0.5) * 800.0 / 640 - 560, dy = (sy + 0.5) * 600.0 / 480 - 200;
    return std::sqrt(dx * dx + dy * dy);
}

TEST(PictureCycling, TheBrightestAndMostColourfulPixelsShimmerInTheirOwnColours) {
    fs::path dir = freshFolder();
    test_media::writeImage(dir / "sea.png", 800, 600, PNG_COLOR_TYPE_RGB, 8, seaWithSun);
    Picture out = convert(dir, "sea.png");
    ASSERT_EQ(out.outcome.exitCode, 0) << out.outcome.errors;
    // The sun flows, and nothing of the sea (its rim, scaled, is of both).
    size_t sun = 0, flowingOutside = 0;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        double r = fromSun(static_cast<int>(i % 640), static_cast<int>(i / 640));
        sun += r < 75;
        flowingOutside += out.flows(i) && r > 77;
    }
    EXPECT_EQ(flowingOutside, 0u);
    EXPECT_GT(out.flowing(), sun * 9 / 10);
    EXPECT_LE(out.flowing(), 307200u / 16);
    EXPECT_NE(out.outcome.output.find(assetkit::thousands(out.flowing()) +
                                      " pixels flow in the show (the brightest and most colourful"),
              std::string::npos)
        << out.outcome.output;
    // Every colour of the ramp is one of the sun's: orange, never the sea's blue or another colour.
    for (int entry = firstCycled; entry <= lastCycled; ++entry) {
        const unsigned char* c = &out.palette[3 * static_cast<size_t>(entry)];
        EXPECT_GE(c[0], 220 >> 2) << "entry " << entry;  // red as the sun's (its rim blends with the sea)
        EXPECT_GE(c[1], 120 >> 2) << "entry " << entry;
        EXPECT_LE(c[2], 90 >> 2) << "entry " << entry;
    }
    // A shimmer, not a flash: while the loader turns the 16 entries, each
    // flowing pixel changes, but the sun as a whole stays as bright as it
    // was, within a tenth of its own range of brightness.
    double first = 0, lowest = 1e9, highest = 0;
    int darkest = 255, brightest = 0;
    size_t changing = 0;
    for (int steps = 0; steps < 16; ++steps) {
        double sum = 0;
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            if (!out.flows(i)) continue;
            int g = out.shown(i, steps, 1);
            sum += g;
            darkest = std::min(darkest, g), brightest = std::max(brightest, g);
            if (steps == 8) changing += g != out.shown(i, 0, 1);
        }
        double mean = sum / static_cast<double>(out.flowing());
        if (steps == 0) first = mean;
        lowest = std::min(lowest, mean), highest = std::max(highest, mean);
    }
    EXPECT_GT(changing, out.flowing() / 2);
    EXPECT_LE(highest - lowest, 0.1 * (brightest - darkest))
        << "the sun's mean green runs from " << lowest << " to " << highest << ", starting at " << first;
}

TEST(PictureCycling, AMaskOrAColourRangeChoosesWhatFlows) {
    fs::path dir = freshFolder();
    // A 400x300 picture: left half green, right half a blue gradient.
    auto picture = [](int x, int y) { return x < 200 ? Rgba{30, 160, 40} : Rgba{20, 40, 100 + y / 3}; };
    test_media::writeImage(dir / "in.png", 400, 300, PNG_COLOR_TYPE_RGB, 8, picture);
    // The mask at half the size: a white square over (100-199, 50-149) of the picture.
    test_media::writeImage(dir / "mask.png", 200, 150, PNG_COLOR_TYPE_GRAY, 8, [](int x, int y) {
        bool white = x >= 50 && x < 100 && y >= 25 && y < 75;
        return white ? Rgba{255, 255, 255} : Rgba{0, 0, 0};
    });
    test_media::writeImage(dir / "wide.png", 300, 100, PNG_COLOR_TYPE_GRAY, 8, [](int, int) { return Rgba{255, 0, 0}; });
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::function<bool(int, int)> flows;  // in screen coordinates, away from the edges
    };
    const std::vector<Case> cases = {
        {"mask", {"--cycle-mask", (dir / "mask.png").string()},
         [](int x, int y) { return x >= 160 && x < 320 && y >= 80 && y < 240; }},
        {"colour range", {"--cycle-colours", "0000a0:4080ff"}, [](int x, int y) { return x >= 320 && y >= 288; }},  // blue 160 and more: rows 180 and on
        {"nothing", {"--cycle", "none"}, [](int, int) { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture out = convert(dir, "in.png", c.options);
        ASSERT_EQ(out.outcome.exitCode, 0) << out.outcome.errors;
        for (int y = 4; y < 476; y += 4) {
            for (int x = 4; x < 636; x += 4) {
                if (std::abs(x - 160) < 3 || std::abs(x - 320) < 3 || std::abs(y - 80) < 3 || std::abs(y - 240) < 3 ||
                    std::abs(y - 288) < 3)
                    continue;  // the edges, scaled, may go either way
                ASSERT_EQ(out.flows(static_cast<size_t>(y) * 640 + x), c.flows(x, y)) << "(" << x << ", " << y << ")";
            }
        }
    }
    // A mask that cannot lie over the picture is refused, and nothing is written.
    Picture wrong = convert(dir, "in.png", {"--cycle-mask", (dir / "wide.png").string()});
    EXPECT_EQ(wrong.outcome.exitCode, 2);
    EXPECT_NE(wrong.outcome.errors.find("is 300x100, not the shape of the picture"), std::string::npos)
        << wrong.outcome.errors;
    EXPECT_FALSE(fs::exists(dir / "picture.bin.tmp"));
}

TEST(PictureCycling, ChoicesThatCannotHoldAreRefused) {
    fs::path dir = freshFolder();
    test_media::writeImage(dir / "in.png", 64, 48, PNG_COLOR_TYPE_RGB, 8, [](int, int) { return Rgba{1, 2, 3}; });
    test_media::writeIndexed(dir / "indexed.png", 640, 480, {{0, 0, 0}, {255, 255, 255}}, [](int x, int) { return x & 1; });
    struct Case {
        const char* input;
        std::vector<std::string> options;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"in.png", {"--cycle", "none", "--cycle-colours", "000000:ffffff"}, "give one of them"},
        {"in.png", {"--cycle", "sometimes"}, "is neither auto nor none"},
        {"in.png", {"--cycle-colours", "blue"}, "expected two hex colours"},
        {"in.png", {"--cycle-mask", "missing.png"}, "--cycle-mask: cannot read"},
        {"indexed.png", {"--cycle", "none"}, "add --convert to convert it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        Picture out = convert(dir, c.input, c.options);
        EXPECT_EQ(out.outcome.exitCode, 2);
        EXPECT_NE(out.outcome.errors.find(c.message), std::string::npos) << out.outcome.errors;
        EXPECT_FALSE(fs::exists(dir / "picture.bin"));
    }
}

TEST(PictureCycling, AnIndexedScreenIsTakenAsItIsAndSaysWhatFlows) {
    fs::path dir = freshFolder();
    // 256 colours in the order a colour reducer leaves them: entries 234-249 are no ramp.
    std::vector<Rgba> reduced(256);
    for (int k = 0; k < 256; ++k) reduced[static_cast<size_t>(k)] = Rgba{(k * 97) % 256, (k * 31) % 256, (k * 57) % 256};
    auto index = [](int x, int y) { return (x / 4 + y / 4 * 160) % 256; };  // 4x4 blocks of every entry
    test_media::writeIndexed(dir / "reduced.png", 640, 480, reduced, index);
    // A ramp drawn for the loader: entries 234-249 from dark to light blue and back.
    std::vector<Rgba> ramp = reduced;
    for (int k = 0; k < 16; ++k) {
        int level = k <= 8 ? k : 16 - k;
        ramp[static_cast<size_t>(234 + k)] = Rgba{20 * level, 20 * level, 95 + 20 * level};
    }
    test_media::writeIndexed(dir / "drawn.png", 640, 480, ramp, index);
    test_media::writeIndexed(dir / "small.png", 320, 240, ramp, [](int x, int y) {
        return x >= 100 && x < 200 && y >= 50 && y < 150 ? 234 + (x + y) % 16 : 1;
    });
    const size_t inCycled = 16 * 307200 / 256;  // 16 entries of 256, each 1/256 of the screen

    Picture reducedOut = convert(dir, "reduced.png");
    ASSERT_EQ(reducedOut.outcome.exitCode, 0) << reducedOut.outcome.errors;
    EXPECT_EQ(reducedOut.flowing(), inCycled);
    EXPECT_NE(reducedOut.outcome.output.find(assetkit::thousands(inCycled) +
                                             " pixels in entries 234-249 will flash during the show"),
              std::string::npos)
        << reducedOut.outcome.output;
    EXPECT_NE(reducedOut.outcome.output.find("add --convert"), std::string::npos);

    Picture drawnOut = convert(dir, "drawn.png");
    ASSERT_EQ(drawnOut.outcome.exitCode, 0) << drawnOut.outcome.errors;
    EXPECT_NE(drawnOut.outcome.output.find(assetkit::thousands(inCycled) + " pixels in entries 234-249 flow during the show"),
              std::string::npos)
        << drawnOut.outcome.output;

    // --convert: reduced again, and only the picture's brightest pixels flow.
    Picture converted = convert(dir, "reduced.png", {"--convert"});
    ASSERT_EQ(converted.outcome.exitCode, 0) << converted.outcome.errors;
    EXPECT_NE(converted.outcome.output.find("converted: not scaled"), std::string::npos) << converted.outcome.output;
    EXPECT_LE(converted.flowing(), 307200u / 16);

    // Another size, drawn to cycle: its own pixels in 234-249 (the square, doubled) are the ones that flow.
    Picture small = convert(dir, "small.png");
    ASSERT_EQ(small.outcome.exitCode, 0) << small.outcome.errors;
    for (int y = 2; y < 480; y += 4) {
        for (int x = 2; x < 640; x += 4) {
            if (std::abs(x - 200) > 2 && std::abs(x - 400) > 2 && std::abs(y - 100) > 2 && std::abs(y - 300) > 2) {
                ASSERT_EQ(small.flows(static_cast<size_t>(y) * 640 + x), x >= 200 && x < 400 && y >= 100 && y < 300)
                    << "(" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_NE(small.outcome.output.find("those it drew in its ramp, entries 234-249"), std::string::npos)
        << small.outcome.output;
}

TEST(PictureCycling, ThePreviewGivenBackIsTheSamePicture) {
    fs::path dir = freshFolder();
    test_media::writeImage(dir / "sea.png", 800, 600, PNG_COLOR_TYPE_RGB, 8, seaWithSun);
    Picture first = convert(dir, "sea.png", {"--preview", (dir / "shown.png").string()});
    ASSERT_EQ(first.outcome.exitCode, 0) << first.outcome.errors;
    Picture again = convert(dir, "shown.png");
    ASSERT_EQ(again.outcome.exitCode, 0) << again.outcome.errors;
    EXPECT_EQ(again.pixels, first.pixels);
    EXPECT_EQ(again.palette, first.palette);
    EXPECT_NE(again.outcome.output.find("taken as it is"), std::string::npos) << again.outcome.output;
    EXPECT_NE(again.outcome.output.find("flow during the show"), std::string::npos) << again.outcome.output;

    // One colour: worded as one.
    test_media::writeImage(dir / "grey.png", 64, 48, PNG_COLOR_TYPE_RGB, 8, [](int, int) { return Rgba{90, 90, 90}; });
    Picture grey = convert(dir, "grey.png", {"--cycle", "none"});
    ASSERT_EQ(grey.outcome.exitCode, 0) << grey.outcome.errors;
    EXPECT_NE(grey.outcome.output.find("1 colour (entry 0)"), std::string::npos) << grey.outcome.output;
}

}  // namespace
