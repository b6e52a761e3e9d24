// SPDX-License-Identifier: MIT
// The run in a window with sound (SDL2): each retrace's picture is shown at
// 4:3, sharp (see picture_placement.h) and black around it; F11 or Alt+Enter
// toggles full screen; keys go to the machine's keyboard as they happen; the
// sound plays through the audio device a little ahead of the picture; the
// machine is held to wall time, sleeping while it is ahead. Closing the window
// stops the run, and so does losing it or the display under us (another
// client destroying it, the X server going away). A retrace whose picture has
// not changed is neither rendered nor drawn.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/frontend/audio_output.h"
#include "host/frontend/headless_runner.h"
#include "host/frontend/picture_cache.h"
#include "host/frontend/window_picture.h"
#include "machine/keyboard/key_codes.h"

namespace frontend {

class WindowRunner {
public:
    WindowRunner() = default;
    ~WindowRunner();
    WindowRunner(const WindowRunner&) = delete;
    WindowRunner& operator=(const WindowRunner&) = delete;

    // Opens the window (its size, full screen and scaling from `options`);
    // false with `why` when there is no display to open it on. A missing
    // audio device only leaves `audioNote` set: the run is silent.
    bool open(const Options& options, std::string& why);
    const std::string& audioNote() const { return audioNote_; }

    RunReport run(Session& session, const Options& options, RunOutputs& outputs);
    // Keeps the final screen in view until the window is closed or a key is
    // pressed.
    void showFinalScreen(machine::Machine& machine);

private:
    bool pollEvents(machine::Machine* machine);  // false when the window was closed
    void throttle(machine::Nanoseconds now);
    void toggleFullscreen();
    void releaseHeldKeys(machine::Machine& machine);

    SDL_Window* window_ = nullptr;
    WindowPicture picture_;
    PictureCache frame_;    // the picture in the window, which the files share
    bool repaint_ = false;  // the window lost its picture: draw it again even if unchanged
    AudioOutput audio_;
    std::string audioNote_;
    bool sdlVideo_ = false;
    bool keyPressedAfterEnd_ = false;
    std::vector<machine::KeyCode> held_;
    // Wall time that corresponds to virtual time `virtualBase_`.
    uint64_t wallBase_ = 0;
    machine::Nanoseconds virtualBase_ = 0;
    bool paced_ = false;
    SDL_Rect windowed_{0, 0, 0, 0};  // the window's place before full screen
    bool placedByHand_ = false;      // full screen made by moving the window ourselves
};

}  // namespace frontend
