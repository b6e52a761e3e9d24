// SPDX-License-Identifier: MIT
// The picture while it is drawn: a colour per pixel in 6-bit DAC units, and
// for the pixels that flow during the show a phase 0..15 into the cycled run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace picture {

constexpr int width = 640;
constexpr int height = 480;
constexpr int cycleFirst = 234;  // first of the 16 entries rotated during the show
constexpr int cycleCount = 16;
constexpr int horizonY = 312;  // first row of water

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
inline Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

struct Canvas {
    std::vector<Rgb> colour = std::vector<Rgb>(width * height);
    std::vector<int8_t> phase = std::vector<int8_t>(width * height, -1);  // -1: a fixed colour

    bool inside(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    Rgb& at(int x, int y) { return colour[y * width + x]; }
    int8_t& phaseAt(int x, int y) { return phase[y * width + x]; }
    void set(int x, int y, Rgb c) {
        if (inside(x, y)) {
            at(x, y) = c;
            phaseAt(x, y) = -1;
        }
    }
    void setPhase(int x, int y, int p) {
        if (inside(x, y)) phaseAt(x, y) = static_cast<int8_t>(((p % cycleCount) + cycleCount) % cycleCount);
    }
};

// Deterministic noise so the picture is the same on every run.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float unit() { return (next() >> 8) * (1.0f / 16777216.0f); }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// The colours of the 16 cycled entries, phase 0 first: one loop from white
// heat through cyan, blue, violet and pink back to white.
Rgb cycleColour(int phase);

void drawSky(Canvas& canvas);
void drawMoon(Canvas& canvas);
void drawSkyline(Canvas& canvas);
void drawLighthouse(Canvas& canvas);
void drawWater(Canvas& canvas);
void drawLogo(Canvas& canvas);
void drawInfoPanel(Canvas& canvas);

// The 256-entry palette (6-bit) and the index image.
struct Indexed {
    uint8_t palette[768];
    std::vector<uint8_t> pixels = std::vector<uint8_t>(width * height);
};
Indexed quantize(const Canvas& canvas);

}  // namespace picture
