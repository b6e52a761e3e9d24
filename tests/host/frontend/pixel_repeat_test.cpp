// SPDX-License-Identifier: MIT
// The whole-factor enlargement the window draws on its surface, and the
// redraw that writes only what changed.
#include "host/frontend/pixel_repeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

machine::Frame frameOf(int width, int height, uint32_t seed) {
    machine::Frame f;
    f.width = width;
    f.height = height;
    for (int i = 0; i < width * height; ++i) f.pixels.push_back(seed + static_cast<uint32_t>(i));
    return f;
}

// A target with a margin of `pad` pixels on every row, filled with a marker.
struct Target {
    static constexpr uint32_t marker = 0xDEADBEEF;
    int width, height, pad;
    std::vector<uint32_t> pixels;
    Target(int w, int h, int p) : width(w), height(h), pad(p), pixels(static_cast<size_t>(w + 2 * p) * h, marker) {}
    size_t pitchBytes() const { return static_cast<size_t>(width + 2 * pad) * sizeof(uint32_t); }
    uint32_t* origin() { return pixels.data() + pad; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * (width + 2 * pad) + pad + x]; }
    uint32_t margin(int side, int y) const {
        return pixels[static_cast<size_t>(y) * (width + 2 * pad) + (side ? pad + width : 0)];
    }
};

struct RepeatCase {
    int width, height, repeatX, repeatY;
};

class Repeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(Repeat, EveryPixelBecomesAWholeBlockAndNothingElseIsWritten) {
    const RepeatCase& c = GetParam();
    machine::Frame frame = frameOf(c.width, c.height, 100);
    Target t(c.width * c.repeatX, c.height * c.repeatY, 3);
    frontend::repeatPixels(frame, c.repeatX, c.repeatY, t.origin(), t.pitchBytes());
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            ASSERT_EQ(t.at(x, y), frame.pixels[(y / c.repeatY) * c.width + x / c.repeatX]) << x << "," << y;
        }
        ASSERT_EQ(t.margin(0, y), Target::marker);
        ASSERT_EQ(t.margin(1, y), Target::marker);
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, Repeat,
                         ::testing::Values(RepeatCase{5, 3, 1, 1}, RepeatCase{5, 3, 2, 2}, RepeatCase{4, 2, 3, 3},
                                           RepeatCase{3, 4, 2, 3}, RepeatCase{7, 1, 4, 1}));

TEST(RepeatChanged, WritesOnlyTheChangedSpansAndNamesTheirBands) {
    // 40 rows: bands of 16 rows, the third one short.
    const int width = 10, height = 40, rx = 2, ry = 2;
    machine::Frame before = frameOf(width, height, 0);
    Target t(width * rx, height * ry, 0);
    frontend::repeatPixels(before, rx, ry, t.origin(), t.pitchBytes());
    machine::Frame now = before;
    now.pixels[3 * width + 2] = 1;  // band 0: columns 2..6
    now.pixels[10 * width + 6] = 2;
    now.pixels[39 * width + 9] = 3;  // band 2, the last column
    // Marks over the unchanged parts of the target: a redraw of a whole row
    // or band would overwrite them.
    const uint32_t untouched = 0x12345678;
    t.pixels[static_cast<size_t>(3 * ry) * t.width + 0] = untouched;   // row 3, column 0
    t.pixels[static_cast<size_t>(20 * ry) * t.width + 5] = untouched;  // band 1
    std::vector<frontend::ChangedArea> changed;
    frontend::repeatChangedPixels(now, before, rx, ry, t.origin(), t.pitchBytes(), changed);
    std::vector<frontend::ChangedArea> expected = {{2 * rx, 0, 5 * rx, 16 * ry}, {9 * rx, 32 * ry, 1 * rx, 8 * ry}};
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(t.pixels[static_cast<size_t>(3 * ry) * t.width + 0], untouched);
    EXPECT_EQ(t.pixels[static_cast<size_t>(20 * ry) * t.width + 5], untouched);
    // The changed pixels are whole blocks of their new colour.
    for (auto [x, y, v] : {std::tuple{2, 3, 1u}, std::tuple{6, 10, 2u}, std::tuple{9, 39, 3u}}) {
        for (int k = 0; k < rx * ry; ++k) EXPECT_EQ(t.at(x * rx + k % rx, y * ry + k / rx), v);
    }
}

TEST(RepeatChanged, AnUnchangedFrameWritesNothing) {
    machine::Frame f = frameOf(8, 20, 7);
    Target t(16, 40, 0);  // never drawn: any write would show
    std::vector<frontend::ChangedArea> changed;
    frontend::repeatChangedPixels(f, f, 2, 2, t.origin(), t.pitchBytes(), changed);
    EXPECT_TRUE(changed.empty());
    for (uint32_t p : t.pixels) ASSERT_EQ(p, Target::marker);
}

}  // namespace
