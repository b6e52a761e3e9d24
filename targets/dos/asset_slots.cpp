// SPDX-License-Identifier: MIT
// The slots of embedded_assets.S are sized by hand: they must hold what the
// program reads of each asset.
#include "program/assets/assets.h"

static_assert(assets::bandCount * assets::bandBytes == 307200, "embedded_assets.S: picture slot");
static_assert(assets::paletteBytes == 768, "embedded_assets.S: palette slot");
static_assert(assets::textScreenBytes == 4000, "embedded_assets.S: end screen slot");
static_assert(assets::songSlotBytes == 65520, "embedded_assets.S: song slot");
static_assert(assets::fmDriverImageBytes == 5300, "embedded_assets.S: driver image slot");
