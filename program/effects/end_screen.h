// SPDX-License-Identifier: MIT
// The last picture: the text screen rises from the bottom edge, one row per
// frame, and stops with its first row on screen row 2.
#pragma once

namespace effects {
// 22 frames, each a retrace wait and a copy of the whole text screen into
// text memory. Expects 80 x 25 colour text mode.
void slideEndScreen();

}  // namespace effects
