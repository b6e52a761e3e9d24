// SPDX-License-Identifier: MIT
// The bytes of the program image that hold the assets: one slot per asset,
// each a fixed stretch of the image. The build fills them from
// program/assets/data/*.bin; whatever prepares an image before it runs (the host's
// front end, the EXE builder) may fill them with other assets of the same
// formats. The program itself only reads them, through assets.h.
//
// Each slot has a byte count beside it: the asset's own length. Every slot
// but the song's is exactly as long as its asset; the song's slot holds
// songSlotBytes, the CMF at its start and zeros behind it.
#pragma once

#include <cstdint>

namespace assets::embedded {
extern uint8_t picture_data[];
extern uint32_t picture_size;
extern uint8_t palette_data[];
extern uint32_t palette_size;
extern uint8_t end_screen_data[];
extern uint32_t end_screen_size;
extern uint8_t song_data[];
extern uint32_t song_size;
extern uint8_t fm_driver_data[];
extern uint32_t fm_driver_size;
}  // namespace assets::embedded
