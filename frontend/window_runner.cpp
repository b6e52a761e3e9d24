#include "frontend/window_runner.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "frontend/host_quirks.h"
#include "frontend/key_map.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/vga.h"

namespace frontend {
namespace {

constexpr int initialWidth = 960;  // 4:3, one and a half times 640x480
constexpr int initialHeight = 720;
constexpr int aspectWidth = 640;   // the monitor's picture is 4:3 whatever the mode
constexpr int aspectHeight = 480;
// Behind wall time by more than this (a slow host), the pacing starts afresh
// rather than racing to catch up.
constexpr machine::Nanoseconds maxLagNs = 250 * machine::nsPerMillisecond;
constexpr int audioLowMs = 20;    // below this the queue is topped up with silence
constexpr int audioHighMs = 250;  // above this the queue is cut back to the lead

// A window only on a display the user can see. When no display answers, SDL
// falls back to its offscreen driver: a window nobody sees and a run that
// never ends. SDL_VIDEODRIVER, when set, is the user's own choice.
bool initVideo(std::string& why) {
    if (std::getenv("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        why = std::string("cannot open a window: ") + SDL_GetError();
        return false;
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

uint32_t bytesForMs(int ms) {
    return static_cast<uint32_t>(machine::SoundBlaster::sampleRateHz) * ms / 1000 * sizeof(int16_t);
}

}  // namespace

WindowRunner::~WindowRunner() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    // Taking down a window on a dead connection waits for answers that never
    // come; the process is about to end and the server has let go of it.
    if (displayLost()) return;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlVideo_) SDL_Quit();
}

bool WindowRunner::open(std::string& why) {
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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    window_ = SDL_CreateWindow("loader", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, initialWidth, initialHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!window_ || !renderer_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    catchDisplayErrors(window_);
    // The renderer letterboxes this logical 4:3 picture into whatever the window is.
    SDL_RenderSetLogicalSize(renderer_, aspectWidth, aspectHeight);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);

    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audioNote_ = std::string("no audio (") + SDL_GetError() + "); running silent";
        return true;
    }
    // SDL converts from the OPL2's own rate to the device's.
    SDL_AudioSpec want{};
    want.freq = machine::SoundBlaster::sampleRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!audio_) {
        audioNote_ = std::string("no audio device (") + SDL_GetError() + "); running silent";
    } else if (std::string(SDL_GetCurrentAudioDriver()) == "dummy") {
        audioNote_ = "SDL's dummy audio driver (SDL_AUDIODRIVER=dummy) plays nothing; running silent";
    } else {
        heard_ = true;
    }
    return true;
}

void WindowRunner::toggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
                }
                // Keys let go while another window has the focus never send their release.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && machine) releaseHeldKeys(*machine);
                break;
            case SDL_KEYDOWN: {
                SDL_Scancode sc = e.key.keysym.scancode;
                bool altEnter = (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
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

void WindowRunner::present(const machine::Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || displayLost()) return;
    // Much of the time a retrace shows the picture of the one before (the palette
    // cycles on every other retrace): drawing it again would cost the upload and
    // the swap for nothing.
    if (!repaint_ && frame.width == textureWidth_ && frame.height == textureHeight_ && frame.pixels == shown_) return;
    repaint_ = false;
    shown_ = frame.pixels;
    if (!texture_ || textureWidth_ != frame.width || textureHeight_ != frame.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                     frame.height);
        textureWidth_ = frame.width;
        textureHeight_ = frame.height;
    }
    if (!texture_) return;
    SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), frame.width * static_cast<int>(sizeof(uint32_t)));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void WindowRunner::queueAudio(const std::vector<int16_t>& samples) {
    if (!audio_) return;
    uint32_t queued = SDL_GetQueuedAudioSize(audio_);
    if (queued > bytesForMs(audioHighMs)) {
        // The device runs slower than the virtual clock: drop back to the lead.
        SDL_ClearQueuedAudio(audio_);
        queued = 0;
    }
    if (queued < bytesForMs(audioLowMs)) {
        // Nearly run dry (at the start, or after a stall): restore the lead with silence.
        std::vector<int16_t> silence((bytesForMs(audioLeadMs) - queued) / sizeof(int16_t), 0);
        SDL_QueueAudio(audio_, silence.data(), static_cast<uint32_t>(silence.size() * sizeof(int16_t)));
    }
    if (!samples.empty()) {
        SDL_QueueAudio(audio_, samples.data(), static_cast<uint32_t>(samples.size() * sizeof(int16_t)));
    }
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
    machine::Frame frame;
    std::optional<machine::PictureStamp> frameStamp;  // the picture `frame` shows
    std::vector<int16_t> sound;
    // Sound that no device plays and no file keeps is not synthesised.
    machine.soundBlaster().setAudioWanted(heard_ || outputs.wantsAudio());
    if (audio_) {
        queueAudio({});
        SDL_PauseAudioDevice(audio_, 0);
    }
    machine.onRetrace = [&] {
        if (report.stopReason != StopReason::none) return;
        drainSound(machine, outputs, sound);
        queueAudio(sound);
        // A picture that has not changed since the last retrace is neither
        // rendered nor drawn again (unless the window needs repainting).
        machine::PictureStamp stamp = machine.vga().pictureStamp();
        bool changed = frameStamp != stamp;
        if (changed) {
            machine.vga().render(frame);
            frameStamp = stamp;
        }
        if (changed || repaint_) present(frame);
        outputs.retrace(machine, &frame);
        if (!pollEvents(&machine)) report.stopReason = displayLost() ? StopReason::displayLost : StopReason::windowClosed;
        else if (stopSignalled()) report.stopReason = StopReason::interrupted;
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
        queueAudio(sound);  // the sound's last moments still play while the final screen shows
    } else if (audio_) {
        SDL_PauseAudioDevice(audio_, 1);
        SDL_ClearQueuedAudio(audio_);
    }
    return report;
}

void WindowRunner::showFinalScreen(machine::Machine& machine) {
    machine::Frame frame;
    machine.vga().render(frame);
    present(frame);
    keyPressedAfterEnd_ = false;
    while (!keyPressedAfterEnd_ && !stopSignalled() && !displayLost()) {
        // Until a key or the close button; repaint on expose and resize.
        if (SDL_WaitEventTimeout(nullptr, 100) == 1) {
            if (!pollEvents(nullptr)) break;
            present(frame);
        }
    }
    if (audio_) SDL_PauseAudioDevice(audio_, 1);
}

}  // namespace frontend
