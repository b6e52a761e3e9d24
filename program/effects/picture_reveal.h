// SPDX-License-Identifier: MIT
// Draws the picture as a wipe of columns: bands 0, 2 and 4 grow from the
// left edge, bands 1 and 3 from the right, all five at once.
#pragma once

namespace effects {
// One column of every band per step, top to bottom through putPixel; no
// waiting of any kind. Returns with the whole picture on the screen.
void revealPicture();

}  // namespace effects
