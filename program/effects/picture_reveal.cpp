// SPDX-License-Identifier: MIT
#include "program/effects/picture_reveal.h"

#include "program/assets/assets.h"
#include "program/display/display_state.h"
#include "program/display/pixel_writer.h"

namespace effects {
void revealPicture() {
    // m mirrors i across the picture's fixed width, as a counter of its own.
    uint16_t mirrored = assets::pictureWidth;
    for (uint16_t column = 0; column < static_cast<uint16_t>(display::displayState.screenWidth); ++column) {
        --mirrored;
        for (uint16_t y = 0; y < assets::pictureHeight; ++y) {
            const uint16_t band = y / assets::bandRows;
            const uint16_t row = static_cast<uint16_t>(y - band * assets::bandRows);
            const uint16_t x = (band & 1) ? mirrored : column;
            display::putPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                     assets::pictureBands[band]->pixels[static_cast<uint16_t>(row * assets::pictureWidth + x)]);
        }
    }
}

}  // namespace effects
