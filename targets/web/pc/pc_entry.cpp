// SPDX-License-Identifier: MIT
// The web page's show on the virtual PC: the machine, the program and the
// OPL2's synthesis compiled to WebAssembly, which pc-worker.js runs in a
// worker. The page hands over the LOADER.EXE it serves; its asset slots fill
// the program's, as the EXE carries them, and the machine (ET4000, Sound
// Blaster, 486) runs the show as the window does (host/frontend/window_runner.cpp),
// held to the wall clock. At every retrace the sound made since the last goes
// to the page, a picture that changed is turned into the canvas's RGBA in the
// rows that changed, the keys pressed since are passed on, and the worker
// sleeps while the machine is ahead of the wall clock: emscripten's Asyncify
// unwinds the program's stack and lets the worker's event loop run (the
// frames are drawn, the keys arrive) until the timer wakes it.
#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/assetkit/exe_slots.h"
#include "host/frontend/picture_cache.h"
#include "host/frontend/session.h"
#include "machine/config.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"
#include "program/assets/assets.h"
#include "program/assets/embedded_slots.h"

// The worker's side (pc-worker.js), on the Module object.
EM_JS(void, pagePicture, (const uint32_t* rgba, int width, int height, int firstRow, int rows),
      { Module.picture(rgba, width, height, firstRow, rows); });
EM_JS(void, pageSound, (const int16_t* samples, int count), { Module.sound(samples, count); });
// The next key the page passed on: the machine's key code, plus 0x10000 for a
// press; -1 when none is waiting.
EM_JS(int, pageKey, (), { return Module.nextKey(); });
EM_JS(int, pagePaused, (), { return Module.paused ? 1 : 0; });
EM_JS(double, pageWallMs, (), { return performance.now(); });
EM_JS(void, pageEnded, (int status, const char* why), { Module.ended(status, UTF8ToString(why)); });

namespace {

// Behind the wall clock by more than this (a slow host, a tab in the
// background), the pacing starts afresh rather than racing to catch up.
constexpr double maxLagMs = 250;
constexpr double pausedPollMs = 100;

std::string problem;
std::vector<uint8_t> exeBytes;

struct Slot {
    const char* tag;
    uint8_t* data;
    uint32_t size;
    bool upToSize;  // the song's slot may be shorter than the program's
};

bool fillSlots(const std::vector<uint8_t>& exe) {
    namespace slot = assets::embedded;
    assetkit::ExeLayout layout;
    std::string error;
    if (!assetkit::readExeLayout(exe, layout, error)) {
        problem = "LOADER.EXE cannot be read: " + error;
        return false;
    }
    const Slot slots[] = {{"PICT", slot::picture_data, slot::picture_size, false},
                          {"PALE", slot::palette_data, slot::palette_size, false},
                          {"TEXT", slot::end_screen_data, slot::end_screen_size, false},
                          {"SONG", slot::song_data, assets::songSlotBytes, true}};
    for (const Slot& s : slots) {
        const assetkit::ExeSlot* found = layout.find(s.tag);
        if (found == nullptr || (s.upToSize ? found->capacity > s.size : found->capacity != s.size)) {
            problem = std::string("LOADER.EXE's ") + s.tag + " slot " +
                      (found ? "holds " + std::to_string(found->capacity) + " bytes" : "is missing") +
                      ", the program's holds " + std::to_string(s.size) + ": not a LOADER.EXE of this build";
            return false;
        }
    }
    for (const Slot& s : slots) {
        std::vector<uint8_t> bytes = assetkit::slotBytes(exe, *layout.find(s.tag));
        std::memset(s.data, 0, s.size);
        std::memcpy(s.data, bytes.data(), bytes.size());
    }
    slot::song_size = static_cast<uint32_t>(layout.find("SONG")->capacity);
    return true;
}

// The canvas's pixels of the picture, kept across retraces: a frame's rows
// that equal the frame before are not converted again.
class CanvasPicture {
public:
    // Converts the rows of `frame` that differ from `previous` (all of them
    // after a change of size) and hands them to the page.
    void show(const machine::Frame& frame, const machine::Frame& previous) {
        const int width = frame.width, height = frame.height;
        const bool resized = width != width_ || height != height_;
        if (resized) {
            width_ = width;
            height_ = height;
            rgba_.assign(static_cast<size_t>(width) * height, 0);
        }
        const bool compare = !resized && previous.width == width && previous.height == height;
        int first = -1, last = -1;
        for (int y = 0; y < height; ++y) {
            const uint32_t* in = frame.pixels.data() + static_cast<size_t>(y) * width;
            if (compare && std::memcmp(in, previous.pixels.data() + static_cast<size_t>(y) * width,
                                       sizeof(uint32_t) * width) == 0)
                continue;
            // 0x00RRGGBB into the canvas's bytes R, G, B, A: the word 0xAABBGGRR.
            uint32_t* out = rgba_.data() + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                uint32_t p = in[x];
                out[x] = 0xff000000u | (p & 0x0000ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            }
            if (first < 0) first = y;
            last = y;
        }
        if (first >= 0) pagePicture(rgba_.data(), width, height, first, last - first + 1);
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> rgba_;
};

// The machine's virtual time against the page's wall clock.
class Pacer {
public:
    void hold(machine::Nanoseconds now) {
        while (pagePaused()) {
            emscripten_sleep(static_cast<unsigned>(pausedPollMs));
            paced_ = false;
        }
        double wall = pageWallMs();
        double virtualMs = static_cast<double>(now) / 1e6;
        if (!paced_) {
            paced_ = true;
            wallBase_ = wall;
            virtualBase_ = virtualMs;
            return;
        }
        double ahead = (virtualMs - virtualBase_) - (wall - wallBase_);
        if (ahead >= 1) {
            emscripten_sleep(static_cast<unsigned>(ahead));
        } else if (-ahead > maxLagMs) {
            wallBase_ = wall;
            virtualBase_ = virtualMs;
        }
    }

private:
    bool paced_ = false;
    double wallBase_ = 0, virtualBase_ = 0;
};

}  // namespace

extern "C" {

// A buffer of `size` bytes for the LOADER.EXE, which the page copies in.
EMSCRIPTEN_KEEPALIVE uint8_t* pc_exe_buffer(int size) {
    exeBytes.assign(static_cast<size_t>(size), 0);
    return exeBytes.data();
}

// Fills the program's asset slots from the EXE in the buffer; 0 when they
// are filled, else pc_problem() says why.
EMSCRIPTEN_KEEPALIVE int pc_load() { return fillSlots(exeBytes) ? 0 : 1; }

EMSCRIPTEN_KEEPALIVE const char* pc_problem() { return problem.c_str(); }

// Runs the show until the program exits (the page's Module.ended then says
// how); with `sound` 0 the OPL2 is not synthesised (no audio output).
EMSCRIPTEN_KEEPALIVE void pc_run(int sound) {
    machine::MachineConfig config;
    frontend::Session session(config);
    machine::Machine& machine = session.machine();
    machine.soundBlaster().setAudioWanted(sound != 0);
    frontend::PictureCache picture;
    CanvasPicture canvas;
    Pacer pacer;
    std::vector<int16_t> samples;
    machine.onRetrace = [&] {
        samples.clear();
        machine.soundBlaster().drainAudio(samples);
        if (!samples.empty()) pageSound(samples.data(), static_cast<int>(samples.size()));
        if (picture.refresh(machine.vga())) canvas.show(picture.frame(), picture.previous());
        for (int key = pageKey(); key >= 0; key = pageKey()) {
            auto code = static_cast<machine::KeyCode>(key & 0xffff);
            if (key & 0x10000) machine.keyboard().press(code);
            else machine.keyboard().release(code);
        }
        pacer.hold(machine.now());
    };
    frontend::SessionResult result = session.run();
    machine.onRetrace = nullptr;
    if (picture.refresh(machine.vga())) canvas.show(picture.frame(), picture.previous());
    pageEnded(result.end == frontend::SessionResult::End::exited ? result.exitStatus : -1, result.fault.c_str());
}

}  // extern "C"
