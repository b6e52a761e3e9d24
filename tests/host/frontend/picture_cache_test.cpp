// SPDX-License-Identifier: MIT
// The picture cache the window and the files share: a frame is rendered only
// when the VGA's picture stamp moved, and the frame before stays beside it.
#include "host/frontend/picture_cache.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

constexpr uint32_t textWindow = 0xB8000;

TEST(PictureCache, RendersOnlyWhenThePictureMovedAndKeepsTheFrameBefore) {
    machine::Machine m;
    frontend::PictureCache cache;
    ASSERT_TRUE(cache.refresh(m.vga()));  // nothing rendered yet
    EXPECT_EQ(cache.generation(), 1u);
    const machine::Frame first = cache.frame();
    EXPECT_EQ(first.width, 720);
    EXPECT_EQ(first.height, 400);

    // Nothing happened to the picture: no rendering, the same frame.
    EXPECT_FALSE(cache.refresh(m.vga()));
    EXPECT_EQ(cache.generation(), 1u);

    m.writeByte(textWindow, 0xDB);  // a full block in the top-left cell
    m.writeByte(textWindow + 1, 0x0F);
    ASSERT_TRUE(cache.refresh(m.vga()));
    EXPECT_EQ(cache.generation(), 2u);
    EXPECT_EQ(cache.previous().pixels, first.pixels);
    EXPECT_NE(cache.frame().pixels, first.pixels);
    EXPECT_EQ(cache.frame().pixels[0], 0xFFFFFFu);  // the block, bright white

    // Another change: the frame before is now the second one.
    const machine::Frame second = cache.frame();
    m.writeByte(textWindow + 2, 0xDB);
    m.writeByte(textWindow + 3, 0x0F);
    ASSERT_TRUE(cache.refresh(m.vga()));
    EXPECT_EQ(cache.previous().pixels, second.pixels);
}

}  // namespace
