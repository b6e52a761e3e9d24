// SPDX-License-Identifier: MIT
// The window's scaling on the surface path, one 640x480 frame: the
// whole-factor enlargement against SDL's nearest stretch to the same size,
// and the one-pass sharp scaling against SDL's two steps (enlargement, then
// SDL_SoftStretchLinear), at 2048x1536.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <random>

#include "host/frontend/pixel_repeat.h"
#include "host/frontend/sharp_scale.h"

namespace {

// The seed is fixed, so every benchmark here scales the same picture and their times can be
// compared.
machine::Frame showLikeFrame() {
    machine::Frame f;
    f.width = 640;
    f.height = 480;
    std::mt19937 random(7);
    // Runs of a colour, as pixel art has.
    for (int i = 0; i < 640 * 480;) {
        uint32_t c = random() & 0xFFFFFF;
        // Runs are 1 to 12 pixels long and may cross a row's end. The test on i cuts the last one
        // short, so the frame gets exactly 307,200 pixels.
        for (int n = 1 + random() % 12; n > 0 && i < 640 * 480; --n) f.pixels.push_back(c), ++i;
    }
    return f;
}

// RGB888 in SDL is 32 bits a pixel with the top byte unused, the same layout as the frame's
// 0xRRGGBB words, so no path pays for a colour conversion.
SDL_Surface* surfaceOf(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888); }

void repeatTwice(benchmark::State& state) {
    machine::Frame f = showLikeFrame();
    SDL_Surface* out = surfaceOf(1280, 960);
    for (auto _ : state) {
        frontend::repeatPixels(f, 2, 2, static_cast<uint32_t*>(out->pixels), static_cast<size_t>(out->pitch));
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(out);
}
BENCHMARK(repeatTwice)->Unit(benchmark::kMicrosecond);

void sdlNearestTwice(benchmark::State& state) {
    machine::Frame f = showLikeFrame();
    // The surface borrows the frame's pixels instead of copying them: f has to outlive it, and
    // freeing the surface leaves them alone. The pitch is in bytes, 640 * 4 = 2560.
    SDL_Surface* in =
        SDL_CreateRGBSurfaceWithFormatFrom(f.pixels.data(), 640, 480, 32, 640 * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* out = surfaceOf(1280, 960);
    for (auto _ : state) {
        SDL_BlitScaled(in, nullptr, out, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(out);
    SDL_FreeSurface(in);
}
BENCHMARK(sdlNearestTwice)->Unit(benchmark::kMicrosecond);

void sharpFill(benchmark::State& state) {
    machine::Frame f = showLikeFrame();
    SDL_Surface* out = surfaceOf(2048, 1536);
    frontend::SharpScaler scaler;
    // Set up once, outside the timing. The output is 3.2 times the frame's size, and 4 is the next
    // whole factor up.
    scaler.configure(640, 480, 2048, 1536, 4, 4);
    for (auto _ : state) {
        scaler.scale(f, static_cast<uint32_t*>(out->pixels), static_cast<size_t>(out->pitch));
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(out);
}
BENCHMARK(sharpFill)->Unit(benchmark::kMicrosecond);

void sdlTwoStepsFill(benchmark::State& state) {
    machine::Frame f = showLikeFrame();
    // The intermediate picture is the frame times 4, 2560x1920; the linear stretch then shrinks it
    // to 0.8 of that, 2048x1536.
    SDL_Surface* enlarged = surfaceOf(2560, 1920);
    SDL_Surface* out = surfaceOf(2048, 1536);
    for (auto _ : state) {
        frontend::repeatPixels(f, 4, 4, static_cast<uint32_t*>(enlarged->pixels), static_cast<size_t>(enlarged->pitch));
        SDL_SoftStretchLinear(enlarged, nullptr, out, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(out);
    SDL_FreeSurface(enlarged);
}
BENCHMARK(sdlTwoStepsFill)->Unit(benchmark::kMicrosecond);

}  // namespace
