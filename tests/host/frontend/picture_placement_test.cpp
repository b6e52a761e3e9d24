// SPDX-License-Identifier: MIT
// Where the window puts the picture and how it scales it: sharp by default,
// whole multiples where they fit.
#include "host/frontend/picture_placement.h"

#include <gtest/gtest.h>

namespace {

using frontend::PicturePlacement;
using frontend::Scaling;

struct PlacementCase {
    const char* name;
    int windowWidth, windowHeight, pictureWidth, pictureHeight;
    Scaling scaling;
    PicturePlacement expected;  // x, y, width, height, repeatX, repeatY, linear
};

const PlacementCase placementCases[] = {
    // Graphics at whole multiples: every pixel a square block, no filtering.
    {"graphicsAtTwice", 1280, 960, 640, 480, Scaling::integer, {0, 0, 1280, 960, 2, 2, false}},
    {"graphicsAtOnce", 640, 480, 640, 480, Scaling::integer, {0, 0, 640, 480, 1, 1, false}},
    // One and a half times: the largest whole multiple, centred, not a blurred 960x720.
    {"graphicsInOneAndAHalf", 960, 720, 640, 480, Scaling::integer, {160, 120, 640, 480, 1, 1, false}},
    {"graphicsFullHd", 1920, 1080, 640, 480, Scaling::integer, {320, 60, 1280, 960, 2, 2, false}},
    {"graphicsFullHdFill", 1920, 1080, 640, 480, Scaling::fill, {240, 0, 1440, 1080, 3, 3, true}},
    {"graphicsFullHdSmooth", 1920, 1080, 640, 480, Scaling::smooth, {240, 0, 1440, 1080, 1, 1, true}},
    {"graphicsTallWindowFill", 800, 1000, 640, 480, Scaling::fill, {0, 200, 800, 600, 2, 2, true}},
    // Text fills the same 4:3 rectangle: its dots grow by whole factors, then
    // the edges are filtered down to the rectangle.
    {"textAtTwice", 1280, 960, 720, 400, Scaling::integer, {0, 0, 1280, 960, 2, 3, true}},
    {"textAtOnce", 640, 480, 720, 400, Scaling::integer, {0, 0, 640, 480, 1, 2, true}},
    {"textSmooth", 1280, 960, 720, 400, Scaling::smooth, {0, 0, 1280, 960, 1, 1, true}},
    // A window smaller than the picture shows all of it, filtered down.
    {"graphicsInASmallWindow", 400, 300, 640, 480, Scaling::integer, {0, 0, 400, 300, 1, 1, true}},
    {"graphicsSmallWindowSmooth", 640, 480, 640, 480, Scaling::smooth, {0, 0, 640, 480, 1, 1, false}},
    {"noWindowYet", 0, 0, 640, 480, Scaling::integer, {0, 0, 0, 0, 1, 1, false}},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, IsTheSharpestThatFits) {
    const PlacementCase& c = GetParam();
    PicturePlacement p =
        frontend::placePicture(c.windowWidth, c.windowHeight, c.pictureWidth, c.pictureHeight, c.scaling);
    const PicturePlacement& e = c.expected;
    EXPECT_EQ(p, e) << "got " << p.x << "," << p.y << " " << p.width << "x" << p.height << " repeat " << p.repeatX
                    << "x" << p.repeatY << (p.linear ? " linear" : " nearest");
}

INSTANTIATE_TEST_SUITE_P(Windows, Placement, ::testing::ValuesIn(placementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Placement, DefaultWindowIsTheLargestWholeMultipleThatFits) {
    EXPECT_EQ(frontend::defaultWindowScale(1920, 1050), 2);  // a 1080p desktop with a panel
    EXPECT_EQ(frontend::defaultWindowScale(1280, 1024), 2);
    EXPECT_EQ(frontend::defaultWindowScale(1366, 738), 1);
    EXPECT_EQ(frontend::defaultWindowScale(3840, 2100), 4);
    EXPECT_EQ(frontend::defaultWindowScale(800, 500), 1);  // never less than 640x480
}

TEST(Placement, ScalingNames) {
    Scaling s = Scaling::smooth;
    EXPECT_TRUE(frontend::scalingByName("integer", s));
    EXPECT_EQ(s, Scaling::integer);
    EXPECT_TRUE(frontend::scalingByName("fill", s));
    EXPECT_EQ(s, Scaling::fill);
    EXPECT_FALSE(frontend::scalingByName("nearest", s));
    EXPECT_EQ(s, Scaling::fill);
}

}  // namespace
