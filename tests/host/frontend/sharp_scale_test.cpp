// SPDX-License-Identifier: MIT
// Sharp scaling by factors that are no whole numbers: the same as repeating
// each pixel by whole factors and filtering the enlargement linearly, and a
// redraw over the frame before that changes exactly what a full one would.
#include "host/frontend/sharp_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

machine::Frame randomFrame(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    machine::Frame f;
    f.width = width;
    f.height = height;
    for (int i = 0; i < width * height; ++i) f.pixels.push_back(random() & 0xFFFFFF);
    return f;
}

// The definition, step by step in floating point: the enlargement, then the
// linear filter from it (pixel centres at half-integers, edges clamped).
double channelAt(const machine::Frame& f, int rx, int ry, int tw, int th, int x, int y, int shift) {
    const int ew = f.width * rx, eh = f.height * ry;
    auto enlarged = [&](int j, int i) {
        return static_cast<double>((f.pixels[static_cast<size_t>(i / ry) * f.width + j / rx] >> shift) & 0xFF);
    };
    double u = std::clamp((x + 0.5) * ew / tw - 0.5, 0.0, ew - 1.0);
    double v = std::clamp((y + 0.5) * eh / th - 0.5, 0.0, eh - 1.0);
    int j = static_cast<int>(u), i = static_cast<int>(v);
    int j1 = std::min(j + 1, ew - 1), i1 = std::min(i + 1, eh - 1);
    double fu = u - j, fv = v - i;
    double top = enlarged(j, i) * (1 - fu) + enlarged(j1, i) * fu;
    double bottom = enlarged(j, i1) * (1 - fu) + enlarged(j1, i1) * fu;
    return top * (1 - fv) + bottom * fv;
}

struct ScaleCase {
    int width, height, targetWidth, targetHeight, repeatX, repeatY;
    double exactShare;  // of the target pixels that are one source pixel as it is, at least
};

class Sharp : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Sharp, IsTheLinearFilteringOfTheWholeFactorEnlargement) {
    const ScaleCase& c = GetParam();
    machine::Frame f = randomFrame(c.width, c.height, 1);
    frontend::SharpScaler scaler;
    scaler.configure(c.width, c.height, c.targetWidth, c.targetHeight, c.repeatX, c.repeatY);
    std::vector<uint32_t> out(static_cast<size_t>(c.targetWidth) * c.targetHeight, 0xFF000000);
    scaler.scale(f, out.data(), static_cast<size_t>(c.targetWidth) * 4);
    int exact = 0;
    for (int y = 0; y < c.targetHeight; ++y) {
        for (int x = 0; x < c.targetWidth; ++x) {
            uint32_t got = out[static_cast<size_t>(y) * c.targetWidth + x];
            ASSERT_EQ(got >> 24, 0u) << x << "," << y;
            bool same = true;
            for (int shift : {0, 8, 16}) {
                double want = channelAt(f, c.repeatX, c.repeatY, c.targetWidth, c.targetHeight, x, y, shift);
                ASSERT_NEAR(static_cast<double>((got >> shift) & 0xFF), want, 1.5)
                    << x << "," << y << " shift " << shift;
                same = same && std::abs(((got >> shift) & 0xFF) - want) < 0.01;
            }
            exact += same;
        }
    }
    // Sharp: enlarged, many target pixels are one source pixel as it is.
    EXPECT_GE(exact, c.exactShare * c.targetWidth * c.targetHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Sharp,
                         ::testing::Values(ScaleCase{9, 5, 16, 12, 2, 3,
                                                     0.3},  // text 720x400 into 1280x960, scaled down
                                           ScaleCase{8, 6, 18, 13, 3, 3, 0.3},  // graphics filling 1440x1080-like
                                           ScaleCase{9, 5, 8, 6, 1, 2, 0},      // text into 640x480: narrower
                                           ScaleCase{16, 12, 51, 38, 4, 4, 0.4}));

TEST(Sharp, RedrawOverTheFrameBeforeEqualsAFullOne) {
    const int w = 40, h = 30, tw = 100, th = 75;
    machine::Frame before = randomFrame(w, h, 2);
    machine::Frame now = before;
    for (auto [x, y] : {std::pair{3, 2}, std::pair{30, 2}, std::pair{0, 29}, std::pair{39, 17}}) {
        now.pixels[static_cast<size_t>(y) * w + x] ^= 0x808080;
    }
    frontend::SharpScaler scaler;
    scaler.configure(w, h, tw, th, 3, 3);
    std::vector<uint32_t> full(static_cast<size_t>(tw) * th), redrawn(full.size());
    scaler.scale(now, full.data(), tw * 4);
    scaler.scale(before, redrawn.data(), tw * 4);
    std::vector<uint32_t> old = redrawn;
    std::vector<frontend::ChangedArea> changed;
    scaler.scaleChanged(now, before, redrawn.data(), tw * 4, changed);
    EXPECT_EQ(redrawn, full);
    // Every pixel that differs lies in a reported area.
    ASSERT_FALSE(changed.empty());
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            if (old[static_cast<size_t>(y) * tw + x] == full[static_cast<size_t>(y) * tw + x]) continue;
            bool inside = false;
            for (const auto& a : changed) inside |= x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
            ASSERT_TRUE(inside) << x << "," << y;
        }
    }
    // An unchanged frame writes nothing.
    changed.clear();
    scaler.scaleChanged(now, now, redrawn.data(), tw * 4, changed);
    EXPECT_TRUE(changed.empty());
}

}  // namespace
