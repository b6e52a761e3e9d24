// SPDX-License-Identifier: MIT
#include "host/frontend/window_runner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/frontend/host_quirks.h"
#include "host/frontend/key_map.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/vga.h"

namespace frontend {
namespace {

// Behind wall time by more than this (a slow host), the pacing starts afresh
// rather than racing to catch up.
constexpr machine::Nanoseconds maxLagNs = 250 * machine::nsPerMillisecond;
constexpr int monitorWidth = 640, monitorHeight = 480;

// A window only on a display the user can see. When no display answers, SDL
// falls back to its offscreen driver: a window nobody sees and a run that
// never ends. SDL_VIDEODRIVER, when set, is the user's own choice.
bool initVideo(std::string& why) {
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        // SDL's dummy and offscreen drivers make windows nobody can see
        // (SDL_VIDEODRIVER=dummy is common in CI): a run in one would never end.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            why = std::string("SDL_VIDEODRIVER=") + chosen + " makes no window anyone can see";
            return false;
        }
        return true;
    }
    struct Candidate {
        const char* driver;
        const char* variable;
    };
    const Candidate candidates[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    why.clear();
    for (const Candidate& c : candidates) {
        const char* display = std::getenv(c.variable);
        if (!display) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        why += std::string(why.empty() ? "" : "; ") + "cannot open a window on " + c.variable + "=" + display + " (" +
               SDL_GetError() + ")";
    }
    return false;
}

}  // namespace

WindowRunner::~WindowRunner() {
    audio_.close();
    // Taking down a window on a dead connection waits for answers that never
    // come; the process is about to end and the server has let go of it.
    if (displayLost()) {
        picture_.abandon();
        return;
    }
    picture_.close();
    if (window_) SDL_DestroyWindow(window_);
    if (sdlVideo_) SDL_Quit();
}

bool WindowRunner::open(const Options& options, std::string& why) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    // Our own SIGINT/SIGTERM handlers stop the run; SDL's would only post a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(0) != 0) {
        why = std::string("cannot start SDL: ") + SDL_GetError();
        return false;
    }
    sdlVideo_ = true;
    if (!initVideo(why)) return false;
    int scale = options.windowScale;
    if (scale == 0) {
        SDL_Rect usable{0, 0, monitorWidth, monitorHeight + 64};
        SDL_GetDisplayUsableBounds(0, &usable);
        scale = defaultWindowScale(usable.w, usable.h);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, monitorWidth * scale, monitorHeight * scale};
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Made as large as the screen where it is: without a window manager
        // (a kiosk's bare X server) nobody moves a full-screen window into place.
        SDL_GetDisplayBounds(0, &place);
    }
    window_ = SDL_CreateWindow("loader", place.x, place.y, place.w, place.h, flags);
    if (!window_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (!picture_.open(window_, options.scaling, why)) return false;
    catchDisplayErrors(window_);

    audio_.open(machine::SoundBlaster::sampleRateHz, audioNote_);
    return true;
}

void WindowRunner::toggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (full) {
        SDL_SetWindowFullscreen(window_, 0);
        if (placedByHand_) {
            // Back where and as large as it was: nobody else restores it.
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        }
        return;
    }
    // A window with no frame around it has no window manager (a kiosk's
    // bare X server): nobody grows it when it asks for full screen, and SDL
    // would draw a screen-sized picture into the small window. It is made as
    // large as the screen here; a window manager does that itself.
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    SDL_Rect screen{0, 0, 0, 0};
    placedByHand_ = top == 0 && left == 0 && bottom == 0 && right == 0 &&
                    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen) == 0;
    if (placedByHand_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowRunner::releaseHeldKeys(machine::Machine& machine) {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) machine.keyboard().release(*it);
    held_.clear();
}

bool WindowRunner::pollEvents(machine::Machine* machine) {
    if (displayLost()) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: return false;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
                // Uncovered or resized: the next frame is drawn even when it has not changed.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    repaint_ = true;
                    picture_.invalidate();
                }
                // Keys let go while another window has the focus never send their release.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && machine) releaseHeldKeys(*machine);
                break;
            case SDL_KEYDOWN: {
                SDL_Scancode sc = e.key.keysym.scancode;
                bool altEnter =
                    (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
                if (sc == SDL_SCANCODE_F11 || altEnter) {
                    if (!e.key.repeat) toggleFullscreen();
                    break;
                }
                // Held keys repeat through the keyboard's own typematic, not the host's.
                if (e.key.repeat) break;
                if (!machine) {
                    keyPressedAfterEnd_ = true;
                    break;
                }
                machine::KeyCode key = keyCodeFromSdl(sc);
                if (key == 0 || std::find(held_.begin(), held_.end(), key) != held_.end()) break;
                held_.push_back(key);
                machine->keyboard().press(key);
                break;
            }
            case SDL_KEYUP: {
                if (!machine) break;
                machine::KeyCode key = keyCodeFromSdl(e.key.keysym.scancode);
                auto it = std::find(held_.begin(), held_.end(), key);
                if (key == 0 || it == held_.end()) break;
                held_.erase(it);
                machine->keyboard().release(key);
                break;
            }
            default: break;
        }
    }
    return !displayLost();
}

void WindowRunner::throttle(machine::Nanoseconds now) {
    uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t wall = SDL_GetPerformanceCounter();
    if (!paced_) {
        paced_ = true;
        wallBase_ = wall;
        virtualBase_ = now;
        return;
    }
    double wallNs = static_cast<double>(wall - wallBase_) * 1e9 / static_cast<double>(frequency);
    double virtualNs = static_cast<double>(now - virtualBase_);
    double aheadNs = virtualNs - wallNs;
    if (aheadNs > 0) {
        SDL_Delay(static_cast<uint32_t>(aheadNs / 1e6));
    } else if (-aheadNs > static_cast<double>(maxLagNs)) {
        wallBase_ = wall;
        virtualBase_ = now;
    }
}

RunReport WindowRunner::run(Session& session, const Options& options, RunOutputs& outputs) {
    machine::Machine& machine = session.machine();
    RunReport report;
    std::vector<int16_t> sound;
    // Sound that no device plays and no file keeps is not synthesised.
    machine.soundBlaster().setAudioWanted(audio_.heard() || outputs.wantsAudio());
    audio_.start();
    repaint_ = true;
    machine.onRetrace = [&] {
        if (report.stopReason != StopReason::none) return;
        drainSound(machine, outputs, sound);
        audio_.play(sound);
        // A picture that has not changed since the last retrace is neither
        // rendered nor drawn again (unless the window needs repainting).
        if (frame_.refresh(machine.vga()) || repaint_) {
            if (!displayLost()) picture_.draw(frame_);
            repaint_ = false;
        }
        outputs.retrace(machine, &frame_.frame());
        if (!pollEvents(&machine))
            report.stopReason = displayLost() ? StopReason::displayLost : StopReason::windowClosed;
        else if (stopSignalled()) report.stopReason = StopReason::interrupted;
        else if (!outputs.failure().empty()) report.stopReason = StopReason::outputFailed;
        else if (options.maxTime && machine.now() >= options.maxTime) report.stopReason = StopReason::maxTime;
        if (report.stopReason != StopReason::none) {
            machine.requestStop();
            return;
        }
        throttle(machine.now());
    };
    report.result = session.run();
    machine.onRetrace = nullptr;
    drainSound(machine, outputs, sound);
    if (report.stopReason == StopReason::none) {
        audio_.play(sound);  // the sound's last moments still play while the final screen shows
    } else {
        audio_.stop();
    }
    return report;
}

void WindowRunner::showFinalScreen(machine::Machine& machine) {
    frame_.refresh(machine.vga());
    if (!displayLost()) picture_.draw(frame_);
    keyPressedAfterEnd_ = false;
    while (!keyPressedAfterEnd_ && !stopSignalled() && !displayLost()) {
        // Until a key or the close button; repaint on expose and resize.
        if (SDL_WaitEventTimeout(nullptr, 100) == 1) {
            if (!pollEvents(nullptr)) break;
            if (repaint_) picture_.draw(frame_);
            repaint_ = false;
        }
    }
    audio_.pause();
}

}  // namespace frontend
