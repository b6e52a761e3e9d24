// The run in a window with sound (SDL2): each retrace's frame is shown at 4:3,
// scaled to the window and letterboxed; F11 or Alt+Enter toggles full screen;
// keys go to the machine's keyboard as they happen; the sound plays through
// the audio device a little ahead of the picture; the machine is held to wall
// time, sleeping while it is ahead. Closing the window stops the run, and so
// does losing it or the display under us (another client destroying it, the
// X server going away). A retrace whose picture has not changed is not
// rendered, and a frame equal to the one in the window is not drawn again.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "frontend/headless_runner.h"
#include "machine/keyboard/key_codes.h"

namespace frontend {

class WindowRunner {
public:
    // How far ahead of the picture the sound is queued.
    static constexpr int audioLeadMs = 60;

    WindowRunner() = default;
    ~WindowRunner();
    WindowRunner(const WindowRunner&) = delete;
    WindowRunner& operator=(const WindowRunner&) = delete;

    // Opens the window; false with `why` when there is no display to open it
    // on. A missing audio device only leaves `audioNote` set: the run is silent.
    bool open(std::string& why);
    const std::string& audioNote() const { return audioNote_; }

    RunReport run(Session& session, const Options& options, RunOutputs& outputs);
    // Keeps the final screen in view until the window is closed or a key is
    // pressed.
    void showFinalScreen(machine::Machine& machine);

private:
    bool pollEvents(machine::Machine* machine);  // false when the window was closed
    void present(const machine::Frame& frame);
    void queueAudio(const std::vector<int16_t>& samples);
    void throttle(machine::Nanoseconds now);
    void toggleFullscreen();
    void releaseHeldKeys(machine::Machine& machine);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    SDL_AudioDeviceID audio_ = 0;
    bool heard_ = false;  // the audio device plays what is queued (not SDL's dummy driver)
    std::string audioNote_;
    bool sdlVideo_ = false;
    bool keyPressedAfterEnd_ = false;
    std::vector<uint32_t> shown_;  // the picture in the window
    bool repaint_ = true;          // draw the next frame even when it equals shown_
    std::vector<machine::KeyCode> held_;
    // Wall time that corresponds to virtual time `virtualBase_`.
    uint64_t wallBase_ = 0;
    machine::Nanoseconds virtualBase_ = 0;
    bool paced_ = false;
};

}  // namespace frontend
