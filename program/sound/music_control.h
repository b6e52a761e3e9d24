// SPDX-License-Identifier: MIT
// Starting and stopping the loader's song.
#pragma once

namespace sound {
// (Re)starts the song from its first event with its own instruments and clock.
void startSong();
// Driver function 7: the music ends and the status byte becomes 0.
void stopSong();

}  // namespace sound
